#include "ui/QuitSignals.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace ostrel {

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit)) {
    if (pipe_.Fd() < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipe_.Fd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        pipe_.Take();
        // A second signal while the first one's shutdown runs changes nothing.
        if (quitting_) return;
        quitting_ = true;
        QuitWhenUnwound();
    });
}

// The program's own loop is the only one left when no box is open and the
// nesting is at most one loop deep (during start-up a box's loop is the only one).
void QuitSignals::QuitWhenUnwound() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
    } else if (QThread::currentThread()->loopLevel() <= 1) {
        quit_();
        return;
    }
    QTimer::singleShot(kUnwindCheckMs, this, &QuitSignals::QuitWhenUnwound);
}

}  // namespace ostrel
