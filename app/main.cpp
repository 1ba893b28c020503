// The ostrel program: firmware downloads from the command line, with a
// window or without one.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include <QCoreApplication>
#include <filesystem>
#include <memory>

#include "app/AppController.h"
#include "app/ConsoleView.h"
#include "app/Environment.h"
#include "automation/DBusAutomationServer.h"
#include "automation/DBusVigilTool.h"
#include "core/Diagnostics.h"
#include "package/interp/ConsolePrompts.h"
#include "ui/WindowProgram.h"

namespace {

// Ctrl-C or a polite kill aborts every running job; each still reports its
// result, and the program then ends as after its last download.
void OnInterrupt(int) { ostrel::AppController::RequestAbortAll(); }

int TerminalWidth(int fd) {
    winsize size{};
    return ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ostrel;
    CommandLineParser commandLine;
    commandLine.Parse(argc, argv);
    DBusAutomationServer server(ProgramPath());

    // With a display, and without "-Console", the program runs its window.
    if (!commandLine.Has("-Console") && DisplayAvailable())
        return RunWindowProgram(argc, argv, commandLine, &server, ConnectDBusVigil);

    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    const bool terminalOut = ::isatty(STDERR_FILENO) != 0;
    ConsoleView view(std::cerr, std::cin, ::isatty(STDIN_FILENO) != 0, terminalOut,
                     terminalOut ? TerminalWidth(STDERR_FILENO) : 0);
    // On a terminal, diagnostic lines go above the live bars rather than
    // under them, unless they are kept in a file.
    if (terminalOut && !std::getenv("OSTREL_DEBUG_LOG"))
        SetDiagnosticSink([&view](std::string_view line) { view.ShowDiagnostic(line); });
    const auto terminalPrompts = ConsolePrompts::ForProcess();
    const auto prompts = view.Serialised(*terminalPrompts);
    JobServices services = JobServices::Default();
    services.prompts = prompts.get();
    // An automation server ("-Embedding") serves its clients from an event
    // loop until "terminate" or the last release; otherwise the program ends
    // when no job is left to run.
    std::unique_ptr<QCoreApplication> eventLoop;
    if (commandLine.Has("-Embedding")) eventLoop = std::make_unique<QCoreApplication>(argc, argv);
    AppController controller(view, ProgramDirectory(), commandLine, &server, std::move(services));
    int exitCode = controller.ExitCode();
    if (controller.InitInstance()) {
        if (controller.AutomationMode()) {
            controller.Manager()->SetVigilConnector(ConnectDBusVigil);
            exitCode = server.Serve(controller);
        } else {
            controller.RunUntilIdle();
            controller.Shutdown();
        }
    }
    SetDiagnosticSink({});
    return exitCode;
}
