// Tamsic: the AT-command modem tester.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "ostrel/Version.h"
#include "tester/CTamsicDlg.h"
#include "tester/TamsicUsage.h"

namespace {

// "--help" and "--version" answer before any window is made, so they work
// without a display. Returns the exit status, or -1 to go on.
int AnswerAtOnce(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(ostrel::tamsic::UsageText().c_str(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tamsic %s\n", ostrel::version::productVersion);
            return 0;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (const int status = AnswerAtOnce(argc, argv); status >= 0) return status;
    QApplication app(argc, argv);
    std::optional<ostrel::tamsic::CTamsicDlg> made;
    try {
        made.emplace();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tamsic: %s\n", error.what());
        return 1;
    }
    ostrel::tamsic::CTamsicDlg& dialog = *made;
    // TAMSIC_SCREENSHOT=<file.png>: save a picture of the window once it is
    // up and quit (used to check the look under a virtual display).
    if (const QString shot = qEnvironmentVariable("TAMSIC_SCREENSHOT"); !shot.isEmpty()) {
        const int delay = qEnvironmentVariableIntValue("TAMSIC_SCREENSHOT_DELAY_MS");
        dialog.SetMessageBox([](QWidget*, const QString& text) { qWarning("%s", qUtf8Printable(text)); });
        QTimer::singleShot(delay > 0 ? delay : 1500, &dialog, [&dialog, shot] {
            if (!dialog.grab().save(shot)) qWarning("cannot write %s", qUtf8Printable(shot));
            dialog.accept();
        });
    }
    // The program ends when its window closes, whichever button closed it.
    dialog.exec();
    return 0;
}
