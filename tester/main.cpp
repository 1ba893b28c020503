// Tamsic: the AT-command modem tester.
#include <QApplication>
#include <QTimer>

#include "tester/TamsicDlg.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ostrel::tamsic::CTamsicDlg dialog;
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
