#include "ui/WindowProgram.h"

#include <QApplication>

#include "app/Environment.h"
#include "ui/QuitSignals.h"

namespace ostrel {
namespace {

// Only the pointer is stored, so the prompts must outlive the controller that gets these services.
JobServices WithPrompts(PackagePrompts& prompts) {
    JobServices services = JobServices::Default();
    services.prompts = &prompts;
    return services;
}

}  // namespace

WindowProgram::WindowProgram(std::string moduleDir, CommandLineParser commandLine, AutomationServer* server)
    : prompts_(view_, [this] { return static_cast<QWidget*>(view_.Window()); }),
      events_(view_),
      controller_(view_, std::move(moduleDir), std::move(commandLine), server, WithPrompts(prompts_)),
      server_(server) {
    view_.Attach(controller_);
    controller_.UseEventSink(events_);
}

WindowProgram::~WindowProgram() {
    // Stops what still runs before the window goes.
    controller_.RequestQuit();
    controller_.Shutdown();
}

// An automation server whose bus name is taken would sit as a window that
// no client reaches: it ends, as the program without windows does.
bool WindowProgram::Start() {
    if (!controller_.InitInstance()) return false;
    const std::string failure = server_ ? server_->ServingFailure() : std::string();
    if (controller_.AutomationMode() && !failure.empty()) {
        servingFailed_ = true;
        view_.ShowMessage("The automation server cannot serve: " + failure);
        controller_.Terminate();
        return false;
    }
    return true;
}

int WindowProgram::Run() {
    constexpr int kServingFailed = 1;
    // A signal ends the program as Exit does, stopping what still runs.
    const QuitSignals quitSignals([this] {
        controller_.RequestQuit();
        controller_.Shutdown();
    });
    if (!Start()) return servingFailed_ ? kServingFailed : controller_.ExitCode();
    if (controller_.HasShutDown()) return controller_.ExitCode();
    // The loop ends with the shutdown, which releases the window.
    QObject::connect(&view_, &WindowView::Closed, &view_, [this] { QCoreApplication::exit(controller_.ExitCode()); });
    return QApplication::exec();
}

int RunWindowProgram(int argc, char** argv, CommandLineParser commandLine, AutomationServer* server,
                     VigilConnector vigil) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(ReadVersionInfo().productName));
    QApplication::setQuitOnLastWindowClosed(false);
    WindowProgram program(ProgramDirectory(), std::move(commandLine), server);
    program.Controller().SetDataDirectory(BuiltinsDirectory());
    program.SetVigilConnector(std::move(vigil));
    return program.Run();
}

}  // namespace ostrel
