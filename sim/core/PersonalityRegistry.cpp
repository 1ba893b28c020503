/*
 * Keeps the personalities in registration order and finds them, or their options, by linear
 * search; the first match wins.
 */
#include "sim/core/PersonalityRegistry.h"

#include <algorithm>

namespace ostrel::sim {

PersonalityRegistry& PersonalityRegistry::instance() {
    // Built on the first call, so static registrations in other source files can use it whatever
    // their initialisation order.
    static PersonalityRegistry registry;
    return registry;
}

// May move the entries, so pointers from find, findOption or all must not be kept across it.
void PersonalityRegistry::add(PersonalityInfo info) { entries_.push_back(std::move(info)); }

const PersonalityInfo* PersonalityRegistry::find(const std::string& name) const {
    for (const auto& entry : entries_) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

const PersonalityOption* PersonalityRegistry::findOption(const std::string& name) const {
    for (const auto& entry : entries_) {
        for (const auto& option : entry.options) {
            if (option.name == name) return &option;
        }
    }
    return nullptr;
}

std::vector<const PersonalityInfo*> PersonalityRegistry::all() const {
    std::vector<const PersonalityInfo*> list;
    for (const auto& entry : entries_) list.push_back(&entry);
    std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return list;
}

}  // namespace ostrel::sim
