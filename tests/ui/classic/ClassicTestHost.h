// A stand-in for the classic application behind the window: settings in
// memory, a module directory with a port map, options stored per port and
// running job views that a test sets, and a count of the buttons' actions.
#pragma once

#include <map>

#include "classic/ui/ClassicWindowHost.h"
#include "tests/support/TempDir.h"

namespace ostrel::classic::test {

class ClassicTestHost : public ClassicWindowHost {
public:
    ClassicTestHost() { home.write("Ports.ini", "[Ports]\nCOM1=rfc2217://127.0.0.1:1\nCOM3=rfc2217://127.0.0.1:3\n"); }

    ClassicSettings& Settings() override { return settings; }
    std::string ModuleDir() const override { return home.path().string(); }
    std::string ProductName() const override { return "Ostrel Classic"; }
    std::string ProductVersion() const override { return "1.0.0"; }
    void StartOrAbort() override { ++starts; }
    void NextModule(const std::string& port) override { nextModules.push_back(port); }
    void Shutdown() override { ++shutdowns; }
    std::optional<ClassicJobDisplay> WindowJob() override { return windowJob; }
    std::optional<ClassicJob> StoredOptions(const std::string& port) const override {
        const auto found = stored.find(port);
        return found == stored.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<ClassicJobDisplay> JobOn(const std::string& port) override {
        const auto found = running.find(port);
        return found == running.end() ? std::nullopt : std::optional(found->second);
    }
    std::vector<ClassicJobDisplay> RunningJobs() override {
        std::vector<ClassicJobDisplay> jobs;
        for (const auto& [port, job] : running) jobs.push_back(job);
        return jobs;
    }

    ostrel::test::TempDir home{"classic-window"};
    ClassicSettings settings;
    std::optional<ClassicJobDisplay> windowJob;
    std::map<std::string, ClassicJob> stored{{"COM255", ClassicJob{}}};
    std::map<std::string, ClassicJobDisplay> running;
    int starts = 0;
    int shutdowns = 0;
    std::vector<std::string> nextModules;
};

}  // namespace ostrel::classic::test
