#include "classic/ui/ClassicWindowProgram.h"

#include <QApplication>

#include "settings/InstallLayout.h"
#include "ui/QuitSignals.h"

namespace ostrel::classic {

ClassicWindowProgram::ClassicWindowProgram(std::string moduleDir, CommandLineParser commandLine, bool remoteControl)
    : controller_(view_, std::move(moduleDir), std::move(commandLine)) {
    view_.Attach(controller_);
    if (!remoteControl) return;
    service_ = std::make_unique<DBusDdeService>(controller_);
    view_.SetStoredOptions([this](const std::string& port) { return service_->Options().Stored(port); });
    view_.SetOpenedHook([this] { StartRemoteControl(); });
}

ClassicWindowProgram::~ClassicWindowProgram() {
    if (service_) service_->Shutdown();
    controller_.Shutdown(true);
    controller_.SetRemoteEvents(nullptr);
}

// Right after the window opens and before any start; a failure is shown
// once and the program goes on without the service.
void ClassicWindowProgram::StartRemoteControl() {
    if (const std::string failure = service_->Initialise(); !failure.empty()) {
        view_.ShowMessage(failure);
        return;
    }
    controller_.SetRemoteEvents(service_.get());
}

void ClassicWindowProgram::Start() { controller_.InitInstance(); }

int ClassicWindowProgram::Run() {
    // A signal ends the program as Exit does, stopping what still runs.
    const QuitSignals quitSignals([this] { controller_.Shutdown(true); });
    Start();
    if (controller_.HasShutDown()) return controller_.ExitCode();
    // The loop ends with the shutdown, which releases the window.
    QObject::connect(&view_, &ClassicWindowView::Closed, &view_,
                     [this] { QCoreApplication::exit(controller_.ExitCode()); });
    return QApplication::exec();
}

int RunClassicWindow(int argc, char** argv, const CommandLineParser& commandLine) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ClassicWindowProgram program(ConfigDirectory("ostrel-classic"), commandLine);
    return program.Run();
}

}  // namespace ostrel::classic
