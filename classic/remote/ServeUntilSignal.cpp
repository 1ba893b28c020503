#include "classic/remote/ServeUntilSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "core/SignalPipe.h"

namespace ostrel::classic {

int ServeUntilSignal() {
    const SignalPipe pipe{SIGINT, SIGTERM};
    if (pipe.Fd() < 0) {
        QCoreApplication::exec();
        return 0;
    }
    int received = 0;
    QSocketNotifier notifier(pipe.Fd(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&received, &pipe] {
        received = pipe.Take();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return received;
}

}  // namespace ostrel::classic
