// The maker's trace tool, which may hold the port that a download needs.
// It counts as present when a process runs an executable named "tobrin"
// (or "tobrin.exe", any letter case); it is then reached through a
// connection that the application provides.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ostrel {

// The four things the tool is asked.
class VigilTool {
public:
    virtual ~VigilTool() = default;
    virtual std::string port() = 0;  // its configured port, "COMn"
    virtual bool connected() = 0;
    virtual void disconnect() = 0;
    virtual void connect() = 0;
};

// Reaches the running tool; null when it cannot be reached.
using VigilConnector = std::function<std::unique_ptr<VigilTool>()>;

// Scans /proc (or another directory laid out like it) for the tool.
bool VigilRunning(const std::string& procDirectory = "/proc");

// True when the executable base name is the tool's.
bool IsVigilExecutable(const std::string& path);

}  // namespace ostrel
