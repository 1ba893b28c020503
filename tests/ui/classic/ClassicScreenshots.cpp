// Takes the classic window's pictures: every page, the Remote page of a
// connected client, a download running against ostrel-sim, About and the
// splash. Run under a display
// (scripts/screenshots.sh uses Xvfb): classic_window_screenshots OUTPUT_DIR
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <iostream>

#include <QLineEdit>
#include <QPushButton>

#include "classic/app/ClassicCommandLine.h"
#include "classic/ui/ClassicMainDialog.h"
#include "classic/ui/ClassicSplash.h"
#include "classic/ui/ClassicWindowProgram.h"
#include "tests/support/ScreenshotCamera.h"
#include "tests/support/SimProcess.h"
#include "tests/ui/WindowControls.h"
#include "tests/ui/classic/ClassicTestHost.h"

namespace ostrel::classic::test {
namespace {

using ostrel::test::Camera;
using ostrel::test::Find;
using ostrel::test::Settle;

// The window with its controller, a binary going out at the line's pace to
// a simulated module: the panel in the middle of the download.
void TakeDownload(Camera& camera) {
    ostrel::test::TempDir home("classic-screenshots");
    ostrel::test::TempDir files("classic-screenshots-files");
    ostrel::test::TempDir outputs("classic-screenshots-sim");
    for (int type = 1; type <= 3; ++type) home.write("dwlcpu" + std::to_string(type) + ".bin", "stand-in");
    files.write("firmware.bin", std::string(200 * 1024, '\x5A'));
    ostrel::test::SimProcess sim({"--personality", "classic-rom", "--line-rate", "--output-dir", outputs.path().string()});
    home.write("Ports.ini", "[Ports]\nCOM1=" + sim.url() + "\n");
    qputenv("OSTREL_HOME", QByteArray::fromStdString(home.path().string()));
    {
        ClassicWindowProgram program(home.path().string(),
                                     ParseClassicCommandLine({"-NoBanner", "-COM", "COM1", "-PATH", files.path().string(),
                                                              "-BIN", "firmware.bin"}),
                                     false);
        program.Start();
        ClassicMainDialog* window = program.Window();
        window->resize(620, 600);
        window->show();
        QWidget* panel = Find<QWidget>(window, 1088);
        Find<QPushButton>(panel, 1026)->click();
        ostrel::test::WaitFor([panel] {
            const QString rate = Find<QLineEdit>(panel, 1093)->text();
            return !rate.isEmpty() && rate != "0 Bytes/s";
        }, 120000);
        camera.Take(window, "classic-download-running");
        Find<QPushButton>(panel, 1026)->click();
        ostrel::test::WaitFor([panel] { return Find<QPushButton>(panel, 1026)->text() == "Start"; }, 120000);
    }
    qunsetenv("OSTREL_HOME");
}

int Run(const std::string& outputDir) {
    Camera camera(outputDir);
    if (auto splash = NewClassicSplash({OSTREL_CLASSIC_DIR}, "Ostrel Classic", OSTREL_VERSION)) {
        splash->show();
        Settle();
        camera.Take(splash.get(), "classic-splash");
    }

    ClassicTestHost host;
    for (const char* name : {"firmware.bin", "objects.bin", "module.qpb", "radio.e2p", "operator.cus"})
        host.home.write(name, std::string(96 * 1024, '\x5A'));
    host.settings.workingDir = host.home.path().string();
    host.settings.recentWorkingDirs = {host.settings.workingDir};
    host.settings.binFiles = {"firmware.bin"};
    host.settings.eepromFiles = {"radio.e2p"};
    ClassicMainDialog window(host);
    window.setWindowTitle("Ostrel Classic");
    window.resize(620, 600);
    window.show();
    Settle();
    const char* pages[] = {"classic-page-download", "classic-page-general", "classic-page-advanced"};
    for (int i = 0; i < 3; ++i) {
        window.Sheet().setCurrentIndex(i);
        Settle();
        camera.Take(&window, pages[i]);
    }

    ClassicJob job;
    job.workingDirectory = "/srv/firmware/line-3";
    job.binaries = {"firmware.bin", "objects.bin"};
    job.eepromFiles = {"radio.e2p"};
    job.rate = "921600";
    job.eraseObjects = true;
    host.stored["COM2"] = job;
    host.running["COM2"] = ClassicJobDisplay{"COM2", "Programming flash", 0, 64, "Flash 4 MB", "4096 Ko", "", 9, 0, true};
    window.SetRemoteMode(true);
    window.ShowStoredOptions("COM2");
    window.findChild<QListWidget*>("1103")->setCurrentRow(1);
    Settle();
    camera.Take(&window, "classic-page-remote");
    window.SetRemoteMode(false);
    window.hide();
    TakeDownload(camera);

    QTimer::singleShot(500, [&camera] {
        QWidget* about = QApplication::activeModalWidget();
        if (!about) return;
        camera.Take(about, "classic-about");
        about->close();
    });
    window.ShowAbout();
    return 0;
}

}  // namespace
}  // namespace ostrel::classic::test

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: classic_window_screenshots OUTPUT_DIR\n";
        return 2;
    }
    return ostrel::classic::test::Run(argv[1]);
}
