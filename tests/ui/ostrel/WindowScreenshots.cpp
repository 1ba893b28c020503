// Takes the window's pictures for the README and the help pages: every
// page, a download running against ostrel-sim and passed, a prompt, the
// splash, the tray menu, About and a run on two ports. Run under a display (scripts/screenshots.sh uses
// Xvfb): ostrel_window_screenshots OUTPUT_DIR
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplashScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <filesystem>
#include <iostream>

#include "core/ControlNumbers.h"
#include "jobs/cvDownloadThread.h"
#include "tests/support/FakeSerialTree.h"
#include "tests/support/ScreenshotCamera.h"
#include "ui/NotificationIcon.h"
#include "tests/support/SimProcess.h"
#include "tests/ui/ostrel/WindowFixture.h"
#include "ui/PromptDialog.h"

namespace ostrel::test {
namespace {

// A "-C 2" run on two simulated modules: the per-port list while both
// ports download and after both ended.
void TakeRunOnTwoPorts(Camera& camera, const TempDir& files) {
    WindowHome home;
    TempDir output("screenshots-run-out");
    SimProcess sim({"--personality", "boot-rom", "--after-reset", "boot-rom", "--family", "8", "--builtins",
                    OSTREL_BUILTINS, "--flash-size", "4M", "--output-dir", output.path().string(), "--line-rate",
                    "--module", "--module"});
    home.MapPorts({sim.url(0), sim.url(1)});
    auto program = home.Open({"-NoBanner", "-PATH", files.path().string(), "-BIN", "firmware.bin", "-C", "2"});
    MainDialog* window = program->Window();
    window->resize(620, 760);
    WaitFor(
        [&program] {
            const auto& jobs = program->Controller().Manager()->Running();
            return jobs.size() == 2 && jobs.back()->Progress() > 0;
        },
        kWaitMs);
    Settle(2800);
    camera.Take(window, "run-two-ports");
    WaitFor([window] { return Find<QPushButton>(window, control::window::kStartAbort)->isEnabled(); }, 4 * kWaitMs);
    Settle();
    camera.Take(window, "run-two-ports-done");
}

// The Download page with its port list open: the screen around the window
// and the list, as a user sees it.
void TakePortList(Camera& camera, QWidget* window) {
    auto* ports = Find<QComboBox>(window, control::download::kPort);
    ports->showPopup();
    Settle();
    QWidget* popup = ports->view()->window();
    const QRect area = window->frameGeometry().united(popup->frameGeometry());
    const QPixmap screen =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const std::string path = camera.Directory() + "/port-list.png";
    if (screen.save(QString::fromStdString(path))) std::cout << path << "\n";
    ports->hidePopup();
    Settle();
}

int Run(const std::string& outputDir) {
    Camera camera(outputDir);
    WindowHome home;
    TempDir files("screenshots-files");
    TempDir output("screenshots-out");
    for (const char* name : {"sample.qpb", "sample.e2p"})
        std::filesystem::copy_file(std::string(OSTREL_SAMPLE_DIR) + "/" + name, files.file(name));
    files.write("firmware.bin", std::string(160 * 1024, '\x5A'));
    files.write("settings.cus", "data");
    SimProcess sim({"--personality", "boot-rom", "--after-reset", "boot-rom", "--family", "8", "--builtins",
                    OSTREL_BUILTINS, "--flash-size", "4M", "--output-dir", output.path().string(), "--line-rate"});
    // The bench's serial devices: COM2 names the first adapter by its stable
    // link; the other devices are in the port list without a port.
    FakeSerialTree devices;
    devices.Install();
    home.MapPorts({sim.url(0), devices.byId(FakeSerialTree::kUartLink)});

    auto program =
        home.Open({"-COM", "COM1", "-PATH", files.path().string(), "-BIN", "firmware.bin", "-e", "sample.e2p"});
    MainDialog* window = program->Window();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* splash = qobject_cast<QSplashScreen*>(widget); splash && splash->isVisible())
            camera.Take(splash, "splash");
    window->resize(620, 640);
    Settle(1800);

    const char* pages[] = {"page-download", "page-general", "page-advanced"};
    for (int i = 0; i < 3; ++i) {
        window->Sheet().setCurrentIndex(i);
        Settle();
        camera.Take(window, pages[i]);
    }
    window->Sheet().setCurrentIndex(0);
    TakePortList(camera, window);

    auto* start = Find<QPushButton>(window, control::window::kStartAbort);
    start->click();
    WaitFor(
        [window] {
            const QString rate = Find<QLineEdit>(window, control::window::kRate)->text();
            return !Find<QLineEdit>(window, control::window::kFlashSize)->text().isEmpty() && !rate.isEmpty() &&
                   rate != "0 Bytes/s" &&
                   Find<QLineEdit>(window, control::window::kStatus)->text().startsWith("Downloading");
        },
        kWaitMs);
    camera.Take(window, "download-running");
    WaitFor([start] { return start->text() == "Start"; }, 4 * kWaitMs);
    Settle();
    camera.Take(window, "download-passed");

    QTimer::singleShot(500, [&camera] {
        QWidget* prompt = QApplication::activeModalWidget();
        if (!prompt) return;
        camera.Take(prompt, "prompt");
        Find<QAbstractButton>(prompt, control::prompt::kAbort)->click();
    });
    PromptDialog::AskYesNo(window, "Boolean value input", "Is the module powered and connected?");

    QTimer::singleShot(500, [&camera] {
        QWidget* about = QApplication::activeModalWidget();
        if (!about) return;
        camera.Take(about, "about");
        about->close();
    });
    window->ShowAbout();

    // The icon's menu is drawn even where the virtual display has no
    // notification area.
    NotificationAreaProbe() = [] { return true; };
    window->HideToTray();
    QMenu* menu = window->findChild<QSystemTrayIcon*>("tray")->contextMenu();
    menu->popup(QPoint(40, 40));
    Settle();
    camera.Take(menu, "tray-menu");
    menu->hide();
    window->RestoreFromTray();
    program.reset();
    TakeRunOnTwoPorts(camera, files);
    return 0;
}

}  // namespace
}  // namespace ostrel::test

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Checked after QApplication is built because it removes the options it knows from argc and
    // argv. With "-platform offscreen out", argc drops from 4 to 2 and the call is accepted.
    if (argc != 2) {
        std::cerr << "usage: ostrel_window_screenshots OUTPUT_DIR\n";
        return 2;
    }
    return ostrel::test::Run(argv[1]);
}
