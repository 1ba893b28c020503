#include "ui/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace ostrel {
namespace {

int gPipe[2] = {-1, -1};

void OnSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit)) {
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char drained[16];
        while (::read(gPipe[0], drained, sizeof drained) > 0) {
        }
        // A second signal while the first one's shutdown runs changes nothing.
        if (quitting_) return;
        quitting_ = true;
        QuitWhenUnwound();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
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

QuitSignals::~QuitSignals() {
    if (!notifier_) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
    notifier_.reset();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

}  // namespace ostrel
