// SIGTERM, SIGINT and SIGHUP end a window program the way its Exit button
// does (a desktop logout, a kill, Ctrl-C in the terminal that started it).
// The handler only writes the signal's number into a pipe; the event loop
// reads it and calls `quit` between two events, once no modal box is open:
// boxes that are open are closed first (as their close box would), so that
// the windows are never destroyed under a box's own event loop.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

namespace ostrel {

class QuitSignals : public QObject {
public:
    // Installs the handlers; one object at a time per process.
    explicit QuitSignals(std::function<void()> quit);
    // Gives the previous handlers back.
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    // How often the quit looks again whether the boxes' loops have ended.
    static constexpr int kUnwindCheckMs = 10;

    void QuitWhenUnwound();

    std::function<void()> quit_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[std::size(kSignals)] {};
    bool quitting_ = false;
};

}  // namespace ostrel
