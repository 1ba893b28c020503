#include "ui/WindowProgram.h"

#include <QApplication>

#include "app/Environment.h"
#include "ui/QuitSignals.h"

namespace ostrel {
namespace {

JobServices WithPrompts(PackagePrompts& prompts) {
    JobServices services = JobServices::Default();
    services.prompts = &prompts;
    return services;
}

}  // namespace

WindowProgram::WindowProgram(std::string moduleDir, CommandLineParser commandLine, AutomationServer* server)
    : prompts_(view_, [this] { return static_cast<QWidget*>(view_.Window()); }),
      events_(view_),
      controller_(view_, std::move(moduleDir), std::move(commandLine), server, WithPrompts(prompts_)) {
    view_.Attach(controller_);
    controller_.UseEventSink(events_);
}

WindowProgram::~WindowProgram() {
    // Stops what still runs before the window goes.
    controller_.RequestQuit();
    controller_.Shutdown();
}

bool WindowProgram::Start() {
    if (!controller_.InitInstance()) return false;
    if (vigil_ && controller_.Manager()) controller_.Manager()->SetVigilConnector(vigil_);
    return true;
}

int WindowProgram::Run() {
    // A signal ends the program as Exit does, stopping what still runs.
    const QuitSignals quitSignals([this] {
        controller_.RequestQuit();
        controller_.Shutdown();
    });
    if (!Start()) return controller_.ExitCode();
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
