// What the controller needs from the automation server: its registration
// with the system and serving clients while the program runs in automation
// mode. Without one (nothing given to the controller) these steps are
// skipped.
#pragma once

#include <string>

namespace ostrel {

class AutomationServer {
public:
    virtual ~AutomationServer() = default;

    // Makes the system able to start the server ("-regserver", "-Embedding").
    virtual void Register() = 0;
    // Removes what Register wrote ("-unregserver").
    virtual void Unregister() = 0;
    // Starts and stops accepting clients in automation mode.
    virtual void StartServing() = 0;
    virtual void StopServing() = 0;
    // Why serving could not begin (the bus name taken, no bus); empty while
    // it serves or before StartServing.
    virtual std::string ServingFailure() const { return {}; }
};

}  // namespace ostrel
