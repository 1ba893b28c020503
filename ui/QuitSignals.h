// SIGTERM, SIGINT and SIGHUP end a window program the way its Exit button
// does (a desktop logout, a kill, Ctrl-C in the terminal that started it).
// The signal reaches the event loop through a pipe, which calls `quit`
// between two events once no modal box is open: boxes that are open are
// closed first (as their close box would), so that the windows are never
// destroyed under a box's own event loop.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "core/SignalPipe.h"

namespace ostrel {

class QuitSignals : public QObject {
public:
    // Installs the handlers; one object at a time per process. The previous
    // handlers come back with its end.
    explicit QuitSignals(std::function<void()> quit);

private:
    // How often the quit looks again whether the boxes' loops have ended.
    static constexpr int kUnwindCheckMs = 10;

    void QuitWhenUnwound();

    std::function<void()> quit_;
    SignalPipe pipe_{SIGTERM, SIGINT, SIGHUP};
    std::unique_ptr<QSocketNotifier> notifier_;
    bool quitting_ = false;
};

}  // namespace ostrel
