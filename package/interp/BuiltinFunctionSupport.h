// Argument checks shared by the built-in functions, and the functions of
// each group (defined in the Builtin*.cpp files, listed in BuiltinFunctions.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "package/interp/BuiltinFunctions.h"
#include "package/interp/cvParameterSet.h"

namespace ostrel::builtin {

// Raises "Not enough arguments" unless there are exactly `count`.
void RequireCount(const ArgumentList& args, std::size_t count);
// Raises "Not enough arguments" when there are fewer than `count`.
void RequireAtLeast(const ArgumentList& args, std::size_t count);
// A prompt text: a string literal or a string variable.
std::string PromptText(const BuiltinContext& context, const Argument& argument);
// The name of a string variable to write to.
const std::string& OutputVariable(const Argument& argument);
// Every argument from `first` on, integers in decimal.
std::string Concatenation(const BuiltinContext& context, const ArgumentList& args, std::size_t first = 0);

std::int32_t BitExtract(BuiltinContext&, const ArgumentList&);
std::int32_t BitSet(BuiltinContext&, const ArgumentList&);
std::int32_t BitClear(BuiltinContext&, const ArgumentList&);
std::int32_t BitTest(BuiltinContext&, const ArgumentList&);
std::int32_t ExtractVectorField(BuiltinContext&, const ArgumentList&);

std::int32_t PromptString(BuiltinContext&, const ArgumentList&);
std::int32_t PromptInteger(BuiltinContext&, const ArgumentList&);
std::int32_t PromptBoolean(BuiltinContext&, const ArgumentList&);
std::int32_t PromptChoice(BuiltinContext&, const ArgumentList&);

std::int32_t IsFirmwareInstalled(BuiltinContext&, const ArgumentList&);
std::int32_t DownloadOtherFiles(BuiltinContext&, const ArgumentList&);
std::int32_t SetupPreprgImage(BuiltinContext&, const ArgumentList&);

}  // namespace ostrel::builtin
