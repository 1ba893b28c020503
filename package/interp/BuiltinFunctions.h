// The fixed table of functions that packages call by name.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "package/interp/Argument.h"

namespace ostrel {

class cvParameterSet;
class PackageHost;
class PackagePrompts;

// What a built-in works with: the running job's variables, and the job
// and the user to talk to (null where there is none).
struct BuiltinContext {
    cvParameterSet& set;
    PackageHost* host = nullptr;
    PackagePrompts* prompts = nullptr;

    PackageHost& requireHost() const;
    PackagePrompts& requirePrompts() const;
};

using BuiltinFunction = std::int32_t (*)(BuiltinContext&, const ArgumentList&);

struct BuiltinEntry {
    std::string_view name;
    BuiltinFunction function;
};

// All built-ins in their table order.
std::span<const BuiltinEntry> BuiltinTable();
// Exact, case-sensitive lookup; null when there is no such function.
const BuiltinEntry* FindBuiltin(std::string_view name);

// Prompt answers for numbers: an unsigned number with automatic base
// (decimal, "0x" hexadecimal, leading-zero octal), 0 without digits.
std::int32_t NumberTextToInteger(const std::string& text);

}  // namespace ostrel
