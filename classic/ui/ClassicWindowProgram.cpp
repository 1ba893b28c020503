#include "classic/ui/ClassicWindowProgram.h"

#include <QApplication>

#include "settings/InstallLayout.h"

namespace ostrel::classic {

ClassicWindowProgram::ClassicWindowProgram(std::string moduleDir, CommandLineParser commandLine)
    : controller_(view_, std::move(moduleDir), std::move(commandLine)) {
    view_.Attach(controller_);
}

ClassicWindowProgram::~ClassicWindowProgram() { controller_.Shutdown(true); }

void ClassicWindowProgram::Start() { controller_.InitInstance(); }

int ClassicWindowProgram::Run() {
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
