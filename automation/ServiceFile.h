// The D-Bus activation file that lets the session bus start the automation
// server when a client asks for it: "ostrel.application.service" in
// $XDG_DATA_HOME/dbus-1/services (default ~/.local/share/dbus-1/services).
#pragma once

#include <string>

namespace ostrel {

class ServiceFile {
public:
    static std::string Path();
    // The file's text: the bus name and the program started with "-Embedding".
    static std::string Text(const std::string& program);
    // Both return false with the reason in `error` when they fail; removing
    // a file that is not there succeeds.
    static bool Write(const std::string& program, std::string& error);
    static bool Remove(std::string& error);
};

}  // namespace ostrel
