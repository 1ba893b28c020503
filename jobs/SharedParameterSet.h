// The job's variable store: the package writes it on the job thread while
// the main thread reads it (automation getters, flash figures), so every
// operation takes the store's lock. It is also the store through which the
// job options hand over a client's extra variables.
#pragma once

#include <mutex>

#include "core/VariableStore.h"
#include "package/interp/cvParameterSet.h"

namespace ostrel {

class SharedParameterSet : public cvParameterSet, public VariableStore {
public:
    bool hasInteger(const std::string& name) const override;
    bool hasString(const std::string& name) const override;
    bool hasName(const std::string& name) const override;
    void declareInteger(const std::string& name, std::int32_t value) override;
    void declareString(const std::string& name, const std::string& value) override;
    void setInteger(const std::string& name, std::int32_t value) override;
    void setString(const std::string& name, const std::string& value) override;
    std::int32_t getInteger(const std::string& name) const override;
    std::string getString(const std::string& name) const override;

    // Reads that never raise, for the main thread.
    bool readInteger(const std::string& name, std::int32_t& value) const;
    bool readString(const std::string& name, std::string& value) const;

private:
    mutable std::recursive_mutex lock_;
};

}  // namespace ostrel
