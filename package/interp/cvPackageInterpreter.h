// Walks the tree of a parsed package against a parameter set. Every
// statement is visited whether or not it executes: with the execute flag
// false it evaluates its parts in a restricted way and changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "package/lang/cvPackageNode.h"

namespace ostrel {

class cvParameterSet;
class PackageHost;
class PackagePrompts;

class cvPackageInterpreter {
public:
    cvPackageInterpreter(cvParameterSet& set, PackageHost* host, PackagePrompts* prompts);

    // Runs a package tree. In scan mode only the shared declarations run
    // and the walk ends with cvSuccessException.
    void run(const cvPackageNode& root, bool scanOnly);

private:
    enum class ResultKind { None, Integer, String };
    struct Value {
        bool isString = false;
        std::int32_t integer = 0;
        std::string text;
    };

    void statement(const cvPackageNode& node, bool execute);
    void fileStatement(const cvPackageNode& node, bool execute);
    void eepromStatement(const cvPackageNode& node, bool execute);
    void declaration(const cvPackageNode& node, bool execute);
    void assignment(const cvPackageNode& node, bool execute);
    void ifStatement(const cvPackageNode& node, bool execute);
    void whileStatement(const cvPackageNode& node, bool execute);
    Value execExpression(const cvPackageNode& node, bool execute, ResultKind kind);
    std::int32_t call(const cvPackageNode& node, bool execute);
    std::int32_t integer(const cvPackageNode& node, bool execute);
    std::string stringOperand(const cvPackageNode& node, bool execute);
    Value argumentValue(const cvPackageNode& node, bool execute);

    PackageHost& host();
    // Runs `work`; when it fails, ERROR_LINE takes `line` before the
    // failure goes on.
    template <typename Work>
    auto atLine(int line, Work&& work) -> decltype(work());
    void setErrorLine(int line);

    cvParameterSet& set_;
    PackageHost* host_;
    PackagePrompts* prompts_;
    bool sharedSection_ = false;
};

}  // namespace ostrel
