// ostrel-classic -Console -Serve: the remote-control service without a
// window, for production lines. The controller's jobs run on the event loop
// until SIGINT or SIGTERM; one line per remote event goes to stderr.
#pragma once

#include <iosfwd>

namespace ostrel::classic {

class ClassicController;
class ClassicView;

// Serves until a signal, then stops the jobs still running and shuts the
// controller down. 0 after a signal; 1 when the service could not start
// (the view showed why).
int ServeRemoteControl(ClassicController& controller, ClassicView& view, std::ostream& err);

}  // namespace ostrel::classic
