// Personalities by name. Each personality registers itself from its own
// source file with a static PersonalityRegistration, so adding one needs no
// edit elsewhere: put the file in a folder of sim/ whose CMakeLists.txt adds
// it to the ostrel-sim target.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/Personality.h"

namespace ostrel::sim {

// An option of a personality, given as --<name> [<argument>] on the command
// line, per module; the values land in ModuleConfig::settings[name].
struct PersonalityOption {
    std::string name;
    std::string argument;  // empty: a flag without value
    std::string help;
};

struct PersonalityInfo {
    std::string name;
    std::string summary;
    std::function<std::unique_ptr<Personality>(ModuleLine&)> create;
    std::vector<PersonalityOption> options;
    // Checks the module's settings for this personality at start-up;
    // optional. False with a message stops the simulator.
    std::function<bool(const ModuleConfig&, std::string& error)> check = {};
};

class PersonalityRegistry {
public:
    static PersonalityRegistry& instance();

    void add(PersonalityInfo info);
    const PersonalityInfo* find(const std::string& name) const;
    const PersonalityOption* findOption(const std::string& name) const;
    // Sorted by name.
    std::vector<const PersonalityInfo*> all() const;

private:
    std::vector<PersonalityInfo> entries_;
};

struct PersonalityRegistration {
    explicit PersonalityRegistration(PersonalityInfo info) { PersonalityRegistry::instance().add(std::move(info)); }
};

}  // namespace ostrel::sim
