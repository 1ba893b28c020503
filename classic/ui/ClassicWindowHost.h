// What the classic window asks of the application that owns it: the
// settings its pages edit, the actions of its buttons, and what it shows of
// the running jobs and of the options remote clients stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classic/app/ClassicController.h"
#include "classic/app/ClassicSettings.h"
#include "classic/engine/ClassicJob.h"

namespace ostrel::classic {

class ClassicWindowHost {
public:
    virtual ~ClassicWindowHost() = default;

    virtual ClassicSettings& Settings() = 0;
    // The module directory: the port map that the port list comes from.
    virtual std::string ModuleDir() const = 0;
    virtual std::string ProductName() const = 0;
    virtual std::string ProductVersion() const = 0;

    // The Start/Abort button.
    virtual void StartOrAbort() = 0;
    // The per-port list's "Next module".
    virtual void NextModule(const std::string& port) = 0;
    // Exit and the window's close box.
    virtual void Shutdown() = 0;

    // The window's running download, none when none runs.
    virtual std::optional<ClassicJobDisplay> WindowJob() = 0;
    // The options a remote client stored for `port` ("COM255": the default
    // record), none when it stored none.
    virtual std::optional<ClassicJob> StoredOptions(const std::string& port) const = 0;
    // The job running on `port`, none when none runs there.
    virtual std::optional<ClassicJobDisplay> JobOn(const std::string& port) = 0;
    // Every running job, in start order.
    virtual std::vector<ClassicJobDisplay> RunningJobs() = 0;
};

}  // namespace ostrel::classic
