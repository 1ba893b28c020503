#include "classic/console/ClassicServe.h"

#include <QCoreApplication>
#include <QTimer>
#include <mutex>
#include <ostream>

#include "classic/app/ClassicController.h"
#include "classic/remote/DBusDdeService.h"
#include "classic/remote/ServeUntilSignal.h"

namespace ostrel::classic {
namespace {

// How often the running jobs are shown while nothing else wakes the loop.
constexpr int kRefreshMs = 200;

}  // namespace

int ServeRemoteControl(ClassicController& controller, ClassicView& view, std::ostream& err) {
    int argc = 1;
    char name[] = "ostrel-classic";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    // Lines come from the main thread and from the scheduler's, beside the
    // view's: each is written whole, at once.
    std::mutex lines;
    DBusDdeService service(controller);
    service.SetEventLog([&err, &lines](const std::string& line) {
        std::lock_guard lock(lines);
        err << ("ostrel-classic: remote: " + line + "\n") << std::flush;
    });
    if (const std::string failure = service.Initialise(); !failure.empty()) {
        view.ShowMessage(failure);
        controller.Shutdown(true);
        return 1;
    }
    controller.SetRemoteEvents(&service);
    controller.SetEventWakeUp([&controller, &application] {
        QMetaObject::invokeMethod(
            &application, [&controller] { controller.HandlePendingEvents(); }, Qt::QueuedConnection);
    });
    // AutoQuit ends serving once the controller has shut itself down.
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&controller] {
        controller.HandlePendingEvents();
        if (controller.HasShutDown()) QCoreApplication::quit();
    });
    refresh.start(kRefreshMs);

    ServeUntilSignal();

    refresh.stop();
    controller.SetEventWakeUp({});
    service.Shutdown();
    controller.Shutdown(true);
    controller.SetRemoteEvents(nullptr);
    return 0;
}

}  // namespace ostrel::classic
