// The variable store of one package run: integer and string variables in
// one name space, each map ordered by byte-wise comparison of the names.
// The operations are virtual so that a variant store can replace them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ostrel {

class cvParameterSet {
public:
    using IntegerMap = std::map<std::string, std::int32_t>;
    using StringMap = std::map<std::string, std::string>;

    cvParameterSet() = default;
    virtual ~cvParameterSet();
    cvParameterSet(const cvParameterSet&) = delete;
    cvParameterSet& operator=(const cvParameterSet&) = delete;

    virtual bool hasInteger(const std::string& name) const;
    virtual bool hasString(const std::string& name) const;
    virtual bool hasName(const std::string& name) const;
    // Both raise cvNameCollisionParameterException when the name exists.
    virtual void declareInteger(const std::string& name, std::int32_t value);
    virtual void declareString(const std::string& name, const std::string& value);
    // These raise cvBadParameterTypeException for the other type and
    // cvUnknownParameterException for an unknown name.
    virtual void setInteger(const std::string& name, std::int32_t value);
    virtual void setString(const std::string& name, const std::string& value);
    virtual std::int32_t getInteger(const std::string& name) const;
    virtual std::string getString(const std::string& name) const;

    // Sets each entry when a variable of that name and type exists, else
    // declares it; an entry that fails with a package evaluation error is
    // skipped.
    void copyIn(const IntegerMap& integers, const StringMap& strings);

    // Sets the variable when it exists with this type, else declares it.
    void assignInteger(const std::string& name, std::int32_t value);
    void assignString(const std::string& name, const std::string& value);

    // Variable names, each list in name order.
    std::vector<std::string> integerNames() const;
    std::vector<std::string> stringNames() const;

    // The set registered by the calling thread, or null.
    static cvParameterSet* current();

    // Registers a set as the calling thread's current one for its lifetime.
    class CurrentScope {
    public:
        explicit CurrentScope(cvParameterSet& set);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        cvParameterSet* previous_;
    };

private:
    IntegerMap integers_;
    StringMap strings_;
};

}  // namespace ostrel
