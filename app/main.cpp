// The ostrel program: firmware downloads from the command line, with a
// window or without one.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include <QCoreApplication>
#include <filesystem>
#include <memory>

#include "app/AppController.h"
#include "app/CommandLineWarnings.h"
#include "app/ConsoleView.h"
#include "app/Environment.h"
#include "app/HelpText.h"
#include "app/JournalCommand.h"
#include "app/JsonEventWriter.h"
#include "app/PhaseTable.h"
#include "app/OptionTable.h"
#include "automation/DBusAutomationServer.h"
#include "automation/DBusVigilTool.h"
#include "core/Diagnostics.h"
#include "journal/JournalLocation.h"
#include "link/frame/LinkTimeouts.h"
#include "package/interp/ConsolePrompts.h"
#include "serial/PortListing.h"
#include "settings/InstallLayout.h"
#include "ui/WindowProgram.h"

namespace {

// Ctrl-C or a polite kill aborts every running job; each still reports its
// result, and the program then ends with the shell's status for the signal
// (128 + its number), so that a script tells an abort from a failure.
volatile std::sig_atomic_t stopSignal = 0;
void OnInterrupt(int signal) {
    stopSignal = signal;
    ostrel::AppController::RequestAbortAll();
}

// "--help" and "--version" answer on stdout and end before anything else.
bool AnswersAtOnce(const ostrel::CommandLineParser& commandLine) {
    using namespace ostrel;
    for (const auto& [name, values] : commandLine.All()) {
        if (IsHelpOption(name)) {
            std::cout << UsageText();
            return true;
        }
    }
    for (const auto& [name, values] : commandLine.All()) {
        if (IsVersionOption(name)) {
            std::cout << VersionText(ReadVersionInfo());
            return true;
        }
    }
    return false;
}

int TerminalWidth(int fd) {
    winsize size{};
    return ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ostrel;
    CommandLineParser commandLine;
    commandLine.Parse(argc, argv);
    constexpr int kUsageError = 2;
    if (AnswersAtOnce(commandLine)) return 0;
    if (const auto listed = RunJournalCommand({argv + 1, argv + argc}, DefaultJournalPath(), std::cout, std::cerr))
        return *listed;
    // Lists the ports and ends, window or not, before any job could start.
    if (commandLine.Has(std::string(kListPortsOption)))
        return PrintPortList(std::cout, PortMap::moduleDirectory(), commandLine.Has(std::string(kJsonOption)));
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
    if (terminalOut) view.FollowWidth([] { return TerminalWidth(STDERR_FILENO); });
    // The engine's diagnostics (and the debugger copy of each result line)
    // go to OSTREL_DEBUG_LOG only: what reaches stderr is the view's, and
    // each of its lines names its port.
    SetDiagnosticSink([](std::string_view line) { WriteToDebugLog(line); });
    const std::vector<std::string> warnings = CommandLineWarnings(commandLine);
    for (const std::string& warning : warnings) view.ShowWarning(warning);
    if (!warnings.empty() && commandLine.Has(std::string(kStrictOption))) return kUsageError;

    const auto terminalPrompts = ConsolePrompts::forProcess();
    const auto prompts = view.Serialised(*terminalPrompts);
    JobServices services = JobServices::Default();
    services.prompts = prompts.get();
    services.timeouts = Widened({}, TimeoutScale());
    // An automation server ("-Embedding") serves its clients from an event
    // loop until "terminate" or the last release; otherwise the program ends
    // when no job is left to run.
    std::unique_ptr<QCoreApplication> eventLoop;
    if (commandLine.Has("-Embedding")) eventLoop = std::make_unique<QCoreApplication>(argc, argv);
    AppController controller(view, ProgramDirectory(), commandLine, &server, std::move(services));
    controller.UseConsoleConventions();
    controller.SetDataDirectory(BuiltinsDirectory());
    JsonEventWriter json(std::cout);
    const bool jsonEvents = commandLine.Has(std::string(kJsonOption));
    if (jsonEvents) controller.AddJobListener(json);
    PhaseTable timing;
    const bool timingTable = commandLine.Has(std::string(kTimingOption));
    if (timingTable) controller.AddJobListener(timing);
    // Every start follows "Vigil awareness", the automatic ones included.
    controller.SetVigilConnector(ConnectDBusVigil);
    int exitCode = controller.ExitCode();
    if (controller.InitInstance()) {
        if (controller.AutomationMode()) {
            exitCode = server.Serve(controller);
        } else {
            controller.RunUntilIdle();
            controller.Shutdown();
        }
    }
    if (!controller.AutomationMode()) exitCode = stopSignal != 0 ? 128 + stopSignal : controller.ExitCode();
    if (timingTable) timing.Print(std::cerr);
    if (jsonEvents) json.Summary();
    SetDiagnosticSink({});
    return exitCode;
}
