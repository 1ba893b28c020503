// The program with windows: the view, the package prompts and the
// controller wired together on the main thread, whose Qt event loop runs
// until the controller has shut down.
#pragma once

#include <memory>
#include <string>

#include "app/AppController.h"
#include "ui/JobEventPoster.h"
#include "ui/WindowPrompts.h"
#include "ui/WindowView.h"

namespace ostrel {

class WindowProgram {
public:
    // Needs a QApplication. `server` may be null: no automation then.
    WindowProgram(std::string moduleDir, CommandLineParser commandLine, AutomationServer* server = nullptr);
    ~WindowProgram();

    // The start-up sequence; false when the program ends at once, also as
    // an automation server that cannot serve (it says why first).
    bool Start();
    // How downloads reach the trace tool ("Vigil awareness").
    void SetVigilConnector(VigilConnector vigil) { controller_.SetVigilConnector(std::move(vigil)); }
    // Start, then the event loop; the process's exit code.
    int Run();

    AppController& Controller() { return controller_; }
    WindowView& View() { return view_; }
    MainDialog* Window() const { return view_.Window(); }

private:
    WindowView view_;
    WindowPrompts prompts_;
    JobEventPoster events_;
    AppController controller_;
    AutomationServer* server_;
    bool servingFailed_ = false;
};

// main's window branch.
int RunWindowProgram(int argc, char** argv, CommandLineParser commandLine, AutomationServer* server,
                     VigilConnector vigil);

}  // namespace ostrel
