#include "package/interp/cvParameterSet.h"

#include "core/Exceptions.h"

namespace ostrel {
namespace {

thread_local cvParameterSet* currentSet = nullptr;

template <typename Map>
std::vector<std::string> NamesOf(const Map& map) {
    std::vector<std::string> names;
    names.reserve(map.size());
    for (const auto& entry : map) names.push_back(entry.first);
    return names;
}

}  // namespace

cvParameterSet::~cvParameterSet() = default;

bool cvParameterSet::hasInteger(const std::string& name) const { return integers_.count(name) != 0; }
bool cvParameterSet::hasString(const std::string& name) const { return strings_.count(name) != 0; }
bool cvParameterSet::hasName(const std::string& name) const { return hasInteger(name) || hasString(name); }

void cvParameterSet::declareInteger(const std::string& name, std::int32_t value) {
    if (hasName(name)) throw cvNameCollisionParameterException(name + " already exists");
    integers_.emplace(name, value);
}

void cvParameterSet::declareString(const std::string& name, const std::string& value) {
    if (hasName(name)) throw cvNameCollisionParameterException(name + " already exists");
    strings_.emplace(name, value);
}

void cvParameterSet::setInteger(const std::string& name, std::int32_t value) {
    auto it = integers_.find(name);
    if (it != integers_.end()) {
        it->second = value;
        return;
    }
    if (hasString(name)) throw cvBadParameterTypeException(name + " type mismatch");
    throw cvUnknownParameterException(name + " unknown");
}

void cvParameterSet::setString(const std::string& name, const std::string& value) {
    auto it = strings_.find(name);
    if (it != strings_.end()) {
        it->second = value;
        return;
    }
    if (hasInteger(name)) throw cvBadParameterTypeException(name + " type mismatch");
    throw cvUnknownParameterException(name + " unknown");
}

std::int32_t cvParameterSet::getInteger(const std::string& name) const {
    auto it = integers_.find(name);
    if (it != integers_.end()) return it->second;
    if (hasString(name)) throw cvBadParameterTypeException(name + " type mismatch");
    throw cvUnknownParameterException(name + " unknown");
}

std::string cvParameterSet::getString(const std::string& name) const {
    auto it = strings_.find(name);
    if (it != strings_.end()) return it->second;
    if (hasInteger(name)) throw cvBadParameterTypeException(name + " type mismatch");
    throw cvUnknownParameterException(name + " unknown");
}

void cvParameterSet::assignInteger(const std::string& name, std::int32_t value) {
    if (hasInteger(name))
        setInteger(name, value);
    else
        declareInteger(name, value);
}

void cvParameterSet::assignString(const std::string& name, const std::string& value) {
    if (hasString(name))
        setString(name, value);
    else
        declareString(name, value);
}

void cvParameterSet::copyIn(const IntegerMap& integers, const StringMap& strings) {
    for (const auto& [name, value] : integers) {
        try {
            assignInteger(name, value);
        } catch (const cvPackageEvalException&) {
        }
    }
    for (const auto& [name, value] : strings) {
        try {
            assignString(name, value);
        } catch (const cvPackageEvalException&) {
        }
    }
}

std::vector<std::string> cvParameterSet::integerNames() const { return NamesOf(integers_); }
std::vector<std::string> cvParameterSet::stringNames() const { return NamesOf(strings_); }

cvParameterSet* cvParameterSet::current() { return currentSet; }

cvParameterSet::CurrentScope::CurrentScope(cvParameterSet& set) : previous_(currentSet) { currentSet = &set; }

cvParameterSet::CurrentScope::~CurrentScope() { currentSet = previous_; }

}  // namespace ostrel
