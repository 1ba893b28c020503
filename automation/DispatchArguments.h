// Checks the arguments of a call against a member's D-Bus signature and
// converts them the way a dispatch call converts its variants: any integer
// that fits 32 bits (an unsigned one keeps its bits) or a boolean for "i",
// a boolean or an integer for "b", only a string for "s".
#pragma once

#include <QVariantList>
#include <optional>

namespace ostrel {

// The arguments as int, bool and QString values; nothing when their number
// or a type does not fit.
std::optional<QVariantList> DispatchArguments(const char* signature, const QVariantList& given);

// The values of an "av" argument, each unwrapped from its variant.
std::optional<QVariantList> VariantArray(const QVariant& argument);

}  // namespace ostrel
