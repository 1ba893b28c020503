// The event loop of a headless server: runs until SIGINT or SIGTERM, which
// reach it through a pipe, so that the handler does nothing but write one
// byte and the loop ends between two events.
#pragma once

namespace ostrel::classic {

// Runs QCoreApplication's loop; returns the signal that ended it (0 when
// the loop ended for another reason). The previous handlers come back.
int ServeUntilSignal();

}  // namespace ostrel::classic
