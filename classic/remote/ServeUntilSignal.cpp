/*
 * Runs the Qt event loop and turns SIGINT or SIGTERM into an ordinary quit: the handler writes the
 * signal number to a pipe, and a socket notifier reads it inside the loop. The pipe is global
 * because a handler takes no context.
 */
#include "classic/remote/ServeUntilSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace ostrel::classic {
namespace {

int gSignalPipe[2] = {-1, -1};

void OnSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

}  // namespace

int ServeUntilSignal() {
    // Without a pipe no handler is installed, so the loop runs plainly and the result is 0.
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        QCoreApplication::exec();
        return 0;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction previousInt {}, previousTerm {};
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);

    int received = 0;
    QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&received] {
        unsigned char byte = 0;
        if (::read(gSignalPipe[0], &byte, 1) == 1) received = byte;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();

    // The old handlers return before the pipe closes, so OnSignal cannot write to a closed
    // descriptor.
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    ::close(gSignalPipe[0]);
    ::close(gSignalPipe[1]);
    gSignalPipe[0] = gSignalPipe[1] = -1;
    return received;
}

}  // namespace ostrel::classic
