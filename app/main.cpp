// The ostrel program: firmware downloads from the command line, with a
// window or without one.
#include <unistd.h>

#include <iostream>

#include "app/AppController.h"
#include "app/ConsoleView.h"
#include "app/Environment.h"

int main(int argc, char** argv) {
    using namespace ostrel;
    CommandLineParser commandLine;
    commandLine.Parse(argc, argv);

    // Without a display, or with "-Console", the program runs without windows.
    if (!commandLine.Has("-Console") && DisplayAvailable()) {
        std::cerr << "The window is not available in this version: running on the console."
                  << std::endl;
    }
    ConsoleView view(std::cerr, std::cin, ::isatty(STDIN_FILENO) != 0);
    AppController controller(view, ModuleDirectory(), commandLine);
    if (controller.InitInstance()) {
        // No job is left to run: the program ends as after its last download.
        controller.Shutdown();
    }
    return controller.ExitCode();
}
