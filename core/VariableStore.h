// The job's store of named package variables, as the job options see it:
// they hand their extra string and integer variables over through it. The
// package system's parameter set implements it.
//
// Failures are cvPackageEvalException family members (a name taken by the
// other type, a name that does not exist).
#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

class VariableStore {
public:
    virtual ~VariableStore() = default;

    virtual bool hasInteger(const std::string& name) const = 0;
    virtual bool hasString(const std::string& name) const = 0;
    virtual void declareInteger(const std::string& name, std::int32_t value) = 0;
    virtual void declareString(const std::string& name, const std::string& value) = 0;
    virtual void setInteger(const std::string& name, std::int32_t value) = 0;
    virtual void setString(const std::string& name, const std::string& value) = 0;
};

}  // namespace ostrel
