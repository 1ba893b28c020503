#include "classic/remote/ServeUntilSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "core/TerminationSignals.h"

namespace ostrel::classic {

int ServeUntilSignal() {
    TerminationSignals interrupts;
    if (interrupts.Descriptor() < 0) {
        QCoreApplication::exec();
        return 0;
    }
    int received = 0;
    QSocketNotifier notifier(interrupts.Descriptor(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&received, &interrupts] {
        received = interrupts.Take();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return received;
}

}  // namespace ostrel::classic
