// ostrel-classic with its window: the view and the controller wired
// together on the main thread, whose Qt event loop runs until the
// controller has shut down.
#pragma once

#include <memory>
#include <string>

#include "app/CommandLineParser.h"
#include "classic/app/ClassicController.h"
#include "classic/remote/DBusDdeService.h"
#include "classic/ui/ClassicWindowView.h"

namespace ostrel::classic {

class ClassicWindowProgram {
public:
    // Needs a QApplication. `moduleDir` holds Ostrel.ini and Ports.ini.
    // With `remoteControl` the remote-control service starts on the session
    // bus once the window is open.
    ClassicWindowProgram(std::string moduleDir, CommandLineParser commandLine, bool remoteControl = true);
    // Gives the service's name back, stops what still runs and saves the
    // settings, if not done yet.
    ~ClassicWindowProgram();

    // The start-up sequence (settings, command line, splash, window, and
    // AutoStart or "-C").
    void Start();
    // Start, then the event loop until the shutdown; the process's exit code.
    int Run();

    ClassicController& Controller() { return controller_; }
    ClassicWindowView& View() { return view_; }
    ClassicMainDialog* Window() const { return view_.Window(); }

private:
    void StartRemoteControl();

    ClassicWindowView view_;
    ClassicController controller_;
    std::unique_ptr<DBusDdeService> service_;
};

// main's window branch.
int RunClassicWindow(int argc, char** argv, const CommandLineParser& commandLine);

}  // namespace ostrel::classic
