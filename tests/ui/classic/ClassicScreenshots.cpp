// Takes the classic window's pictures: every page, the Remote page of a
// connected client, a download running against ostrel-sim, a run on two
// ports with its per-port list, About and the splash. Run under a display
// (scripts/screenshots.sh uses Xvfb): classic_window_screenshots OUTPUT_DIR
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <iostream>
#include <memory>
#include <vector>

#include <QLineEdit>
#include <QPushButton>

#include "classic/app/ClassicCommandLine.h"
#include "classic/ui/ClassicMainDialog.h"
#include "classic/ui/ClassicSplash.h"
#include "classic/ui/ClassicWindowProgram.h"
#include "core/ControlNumbers.h"
#include "tests/support/ScreenshotCamera.h"
#include "tests/support/SimProcess.h"
#include "tests/ui/WindowControls.h"
#include "tests/ui/classic/ClassicTestHost.h"

namespace ostrel::classic::test {
namespace {

using ostrel::test::Camera;
using ostrel::test::Find;
using ostrel::test::Settle;

// A module directory with stand-ins for the RAM programs, a 200 KiB
// binary, and `modules` simulated modules on COM1, COM2, ... at the line's
// pace; the programs started meanwhile find it through OSTREL_HOME.
class SimulatedLine {
public:
    explicit SimulatedLine(int modules) {
        for (int type = 1; type <= 3; ++type) home_.write("dwlcpu" + std::to_string(type) + ".bin", "stand-in");
        files_.write("firmware.bin", std::string(200 * 1024, '\x5A'));
        std::vector<std::string> options{"--personality", "classic-rom", "--line-rate", "--output-dir",
                                         outputs_.path().string()};
        for (int i = 0; i < modules; ++i) options.push_back("--module");
        sim_ = std::make_unique<ostrel::test::SimProcess>(options);
        std::string map = "[Ports]\n";
        for (int i = 0; i < modules; ++i)
            map += "COM" + std::to_string(i + 1) + "=" + sim_->url(static_cast<std::size_t>(i)) + "\n";
        home_.write("Ports.ini", map);
        qputenv("OSTREL_HOME", QByteArray::fromStdString(home_.path().string()));
    }
    ~SimulatedLine() { qunsetenv("OSTREL_HOME"); }

    // The program with windows on this directory, the binary chosen.
    std::unique_ptr<ClassicWindowProgram> Open(std::vector<std::string> args, QSize size) const {
        args.insert(args.end(), {"-NoBanner", "-PATH", files_.path().string(), "-BIN", "firmware.bin"});
        auto program =
            std::make_unique<ClassicWindowProgram>(home_.path().string(), ParseClassicCommandLine(args), false);
        program->Start();
        program->Window()->resize(size);
        program->Window()->show();
        return program;
    }

private:
    ostrel::test::TempDir home_{"classic-screenshots"};
    ostrel::test::TempDir files_{"classic-screenshots-files"};
    ostrel::test::TempDir outputs_{"classic-screenshots-sim"};
    std::unique_ptr<ostrel::test::SimProcess> sim_;
};

// The window with its controller, a binary going out at the line's pace to
// a simulated module: the panel in the middle of the download.
void TakeDownload(Camera& camera) {
    const SimulatedLine line(1);
    const auto program = line.Open({"-COM", "COM1"}, QSize(620, 600));
    ClassicMainDialog* window = program->Window();
    QWidget* panel = Find<QWidget>(window, control::window::kMonitoring);
    Find<QPushButton>(panel, control::window::kStartAbort)->click();
    ostrel::test::WaitFor(
        [panel] {
            const QString rate = Find<QLineEdit>(panel, control::window::kRate)->text();
            return !rate.isEmpty() && rate != "0 Bytes/s";
        },
        120000);
    camera.Take(window, "classic-download-running");
    Find<QPushButton>(panel, control::window::kStartAbort)->click();
    ostrel::test::WaitFor([panel] { return Find<QPushButton>(panel, control::window::kStartAbort)->text() == "Start"; },
                          120000);
}

// A "-C 2" run on two simulated modules: the per-port list while both
// ports download and after both ended.
void TakeRunOnTwoPorts(Camera& camera) {
    const SimulatedLine line(2);
    const auto program = line.Open({"-C", "2"}, QSize(620, 720));
    ClassicMainDialog* window = program->Window();
    QWidget* panel = Find<QWidget>(window, control::window::kMonitoring);
    ostrel::test::WaitFor(
        [&program] {
            const auto jobs = program->Controller().Jobs();
            return jobs.size() == 2 && jobs.back().progress > 0;
        },
        120000);
    Settle(2800);
    camera.Take(window, "classic-run-two-ports");
    ostrel::test::WaitFor([panel] { return Find<QPushButton>(panel, control::window::kStartAbort)->isEnabled(); },
                          480000);
    Settle();
    camera.Take(window, "classic-run-two-ports-done");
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
    host.running["COM2"] =
        ClassicJobDisplay{"COM2", "Programming flash", 0, 64, "Flash 4 MB", "4096 Ko", "", 9, 0, true};
    window.SetRemoteMode(true);
    window.ShowStoredOptions("COM2");
    window.findChild<QListWidget*>(QString::number(control::remote::kPorts))->setCurrentRow(1);
    Settle();
    camera.Take(&window, "classic-page-remote");
    window.SetRemoteMode(false);
    window.hide();
    TakeDownload(camera);
    TakeRunOnTwoPorts(camera);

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
    // Built before the argument count is checked: QApplication removes the options it knows, such
    // as -platform, from argv and lowers argc.
    QApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: classic_window_screenshots OUTPUT_DIR\n";
        return 2;
    }
    return ostrel::classic::test::Run(argv[1]);
}
