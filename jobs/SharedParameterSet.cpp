/*
 * Wraps each base operation in the store's lock, so the job thread and the main thread can share
 * it. The overrides name the base class explicitly, which keeps them from calling themselves.
 * Values are returned as copies made before the guard is released.
 */
#include "jobs/SharedParameterSet.h"

namespace ostrel {

using Guard = std::lock_guard<std::recursive_mutex>;

// The mutex is recursive, so a thread already holding it can enter another of these methods
// without deadlock.
bool SharedParameterSet::hasInteger(const std::string& name) const {
    Guard guard(lock_);
    return cvParameterSet::hasInteger(name);
}

bool SharedParameterSet::hasString(const std::string& name) const {
    Guard guard(lock_);
    return cvParameterSet::hasString(name);
}

bool SharedParameterSet::hasName(const std::string& name) const {
    Guard guard(lock_);
    return cvParameterSet::hasName(name);
}

void SharedParameterSet::declareInteger(const std::string& name, std::int32_t value) {
    Guard guard(lock_);
    cvParameterSet::declareInteger(name, value);
}

void SharedParameterSet::declareString(const std::string& name, const std::string& value) {
    Guard guard(lock_);
    cvParameterSet::declareString(name, value);
}

void SharedParameterSet::setInteger(const std::string& name, std::int32_t value) {
    Guard guard(lock_);
    cvParameterSet::setInteger(name, value);
}

void SharedParameterSet::setString(const std::string& name, const std::string& value) {
    Guard guard(lock_);
    cvParameterSet::setString(name, value);
}

std::int32_t SharedParameterSet::getInteger(const std::string& name) const {
    Guard guard(lock_);
    return cvParameterSet::getInteger(name);
}

std::string SharedParameterSet::getString(const std::string& name) const {
    Guard guard(lock_);
    return cvParameterSet::getString(name);
}

// Test and read happen under one guard; separate hasInteger and getInteger calls would let another
// thread in between. A missing name gives false and leaves `value` untouched.
bool SharedParameterSet::readInteger(const std::string& name, std::int32_t& value) const {
    Guard guard(lock_);
    if (!cvParameterSet::hasInteger(name)) return false;
    value = cvParameterSet::getInteger(name);
    return true;
}

bool SharedParameterSet::readString(const std::string& name, std::string& value) const {
    Guard guard(lock_);
    if (!cvParameterSet::hasString(name)) return false;
    value = cvParameterSet::getString(name);
    return true;
}

}  // namespace ostrel
