// ostrel-classic: the earlier-generation downloader. ChooseClassicMode says
// how this run goes: with its window when a display is there and -Console
// is not given, as the headless remote-control service with -Serve, else on
// the terminal, where it follows the conventions of command-line tools
// (--help, --version, exit status 0/1/2, warnings and -Strict, -Json,
// -SaveSettings) exactly as ostrel does.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "app/CommandLineWarnings.h"
#include "app/Environment.h"
#include "app/HelpText.h"
#include "app/JournalCommand.h"
#include "app/JsonEventWriter.h"
#include "classic/app/ClassicCommandLine.h"
#include "classic/app/ClassicConsoleView.h"
#include "classic/app/ClassicController.h"
#include "classic/app/ClassicOptionTable.h"
#include "classic/console/ClassicServe.h"
#include "classic/ui/ClassicWindowProgram.h"
#include "core/Diagnostics.h"
#include "journal/JournalLocation.h"
#include "serial/PortListing.h"
#include "settings/InstallLayout.h"

namespace {

using namespace ostrel;
using namespace ostrel::classic;

constexpr int kUsageError = 2;

enum class ClassicMode { Window, Serve, Console };

ClassicMode ChooseClassicMode(const CommandLineParser& commandLine, bool displayAvailable) {
    if (!commandLine.Has("-Console") && displayAvailable) return ClassicMode::Window;
    if (commandLine.Has(std::string(kServeOption))) return ClassicMode::Serve;
    return ClassicMode::Console;
}

// "--help" and "--version" answer on stdout and end before anything else.
bool AnswersAtOnce(const CommandLineParser& commandLine) {
    for (const auto& [name, values] : commandLine.All()) {
        if (IsHelpOption(name)) {
            std::cout << ClassicUsageText();
            return true;
        }
    }
    if (!commandLine.Has("--version")) return false;
    const VersionInfo version = ReadVersionInfo();
    std::cout << VersionText({version.productName + " Classic", version.productVersion});
    return true;
}

// Ctrl-C or a polite kill aborts every running job; each still reports its
// result, and a console run then ends with the shell's status for the signal
// (128 + its number), so that a script tells an abort from a failure.
volatile std::sig_atomic_t stopSignal = 0;
void OnInterrupt(int signal) {
    stopSignal = signal;
    ClassicController::RequestAbortAll();
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int TerminalWidth(int fd) {
    winsize size{};
    return ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// The run on the terminal: jobs on stderr, JSON events on stdout.
int RunClassicConsole(const CommandLineParser& commandLine, ClassicMode mode) {
    CatchStopSignals();
    const bool terminalOut = ::isatty(STDERR_FILENO) != 0;
    ClassicConsoleView view(std::cerr, std::cin, ::isatty(STDIN_FILENO) != 0, terminalOut,
                            terminalOut ? TerminalWidth(STDERR_FILENO) : 0);
    if (terminalOut) view.Console().FollowWidth([] { return TerminalWidth(STDERR_FILENO); });
    if (terminalOut && !std::getenv("OSTREL_DEBUG_LOG"))
        SetDiagnosticSink([&view](std::string_view line) { view.Console().ShowDiagnostic(line); });

    std::vector<std::string> warnings = CommandLineWarnings(commandLine, ClassicOptions());
    for (const std::string& warning : warnings) view.ShowWarning(warning);
    if (!warnings.empty() && commandLine.Has(std::string(kStrictOption))) return kUsageError;

    ClassicController controller(view, ConfigDirectory("ostrel-classic"), commandLine);
    controller.UseConsoleConventions();
    JsonEventWriter json(std::cout);
    const bool jsonEvents = commandLine.Has(std::string(kJsonOption));
    if (jsonEvents) controller.AddJobListener(json);
    controller.InitInstance();
    if (mode == ClassicMode::Serve) {
        const int status = ServeRemoteControl(controller, view, std::cerr);
        if (jsonEvents) json.Summary();
        SetDiagnosticSink({});
        return status;
    }
    controller.RunUntilIdle();
    controller.Shutdown();
    if (jsonEvents) json.Summary();
    SetDiagnosticSink({});
    return stopSignal != 0 ? 128 + stopSignal : controller.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLineParser commandLine = ParseClassicCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (AnswersAtOnce(commandLine)) return 0;
    if (const auto listed =
            RunJournalCommand({argv + 1, argv + argc}, DefaultJournalPath(), std::cout, std::cerr, "ostrel-classic"))
        return *listed;
    // Lists the ports and ends, window or not, before any job could start.
    if (commandLine.Has(std::string(kListPortsOption)))
        return PrintPortList(std::cout, ConfigDirectory("ostrel-classic"), commandLine.Has(std::string(kJsonOption)));
    const ClassicMode mode = ChooseClassicMode(commandLine, DisplayAvailable());
    if (mode == ClassicMode::Window) return RunClassicWindow(argc, argv, commandLine);
    return RunClassicConsole(commandLine, mode);
}
