// The built-in table, the argument checks, and the functions that test,
// compare and write values.
#include "package/interp/BuiltinFunctions.h"

#include <array>
#include <cctype>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "package/interp/BuiltinFunctionSupport.h"
#include "package/interp/PackageHost.h"

namespace ostrel {
namespace builtin {

void RequireCount(const ArgumentList& args, std::size_t count) {
    // Too many arguments raise the same text as too few.
    if (args.size() != count) throw cvBadParameterTypeException("Not enough arguments");
}

void RequireAtLeast(const ArgumentList& args, std::size_t count) {
    if (args.size() < count) throw cvBadParameterTypeException("Not enough arguments");
}

std::string PromptText(const BuiltinContext& context, const Argument& argument) {
    // The flag dates from when the argument list was built, so a name that was no integer variable
    // then passes here and is left to getString.
    if (argument.kind() == Argument::Kind::Integer || argument.isInteger())
        throw cvBadParameterTypeException("Bad parameter type");
    return argument.stringValue(context.set);
}

// The result refers to text inside the argument, so it is valid only as long as the argument list
// lives.
const std::string& OutputVariable(const Argument& argument) {
    // Only literals and integer variables are refused; a name that had no variable yet passes,
    // which lets a built-in create its output.
    if (!argument.isVariable() || argument.isInteger()) throw cvBadParameterTypeException("Bad parameter type");
    return argument.text();
}

std::string Concatenation(const BuiltinContext& context, const ArgumentList& args, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < args.size(); ++i) text += args[i].displayText(context.set);
    return text;
}

namespace {

std::string Lower(std::string text) {
    // The cast is needed because tolower is undefined for negative char values. Folding goes byte
    // by byte, so a multi-byte character is not treated as one letter.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::int32_t IsInteger(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 1);
    // A variable is looked up now instead of by its isInteger flag, which tells only how things
    // stood when the list was built.
    if (args[0].isVariable()) return context.set.hasInteger(args[0].text());
    return args[0].kind() == Argument::Kind::Integer;
}

std::int32_t IsString(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 1);
    if (args[0].isVariable()) return context.set.hasString(args[0].text());
    return args[0].kind() == Argument::Kind::String;
}

std::int32_t Contains(const std::string& part, const std::string& whole) {
    // An empty part is found in every text, so the result is then 1.
    return whole.find(part) != std::string::npos;
}

std::int32_t IsStr1InStr2(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 2);
    return Contains(args[0].stringValue(context.set), args[1].stringValue(context.set));
}

std::int32_t IsStr1InStr2CI(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 2);
    return Contains(Lower(args[0].stringValue(context.set)), Lower(args[1].stringValue(context.set)));
}

std::int32_t AreSame(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 2);
    // Integer literals compare by their decimal text: 7 is the same as "7" but not as "07".
    return args[0].stringValue(context.set) == args[1].stringValue(context.set);
}

std::int32_t AreSameCI(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 2);
    return Lower(args[0].stringValue(context.set)) == Lower(args[1].stringValue(context.set));
}

std::int32_t Trace(BuiltinContext& context, const ArgumentList& args) {
    // Takes any number of arguments, even none, and needs no host, so it also works in a context
    // without a job.
    DebugOutput(Concatenation(context, args));
    return 1;
}

std::int32_t StatusDisplay(BuiltinContext& context, const ArgumentList& args) {
    context.requireHost().showStatus(Concatenation(context, args));
    return 1;
}

std::int32_t MilliSleep(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 1);
    context.requireHost().sleepMilliseconds(args[0].integerValue(context.set));
    return 1;
}

std::int32_t IsDefined(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 1);
    // The name to test is the argument's string value: a literal names the variable directly,
    // while a variable reference is read first and its content is taken as the name.
    return context.set.hasName(args[0].stringValue(context.set));
}

std::int32_t Strlen(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 1);
    // Counts bytes, not characters; an integer literal counts its decimal text, so -12 gives 3.
    return static_cast<std::int32_t>(args[0].stringValue(context.set).size());
}

std::int32_t Die(BuiltinContext& context, const ArgumentList& args) {
    const std::string message = Concatenation(context, args);
    DebugOutput("Termination requested! " + message);
    // The exception carries the message out of the built-in, so no result value is ever returned.
    throw cvPackageDefinedException(message);
}

std::int32_t IsGui(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 0);
    // An undefined variable counts as 0; testing first avoids asking getInteger for a missing
    // name.
    return context.set.hasInteger("BOOL_GUI_MODE") ? context.set.getInteger("BOOL_GUI_MODE") : 0;
}

std::int32_t RuntimeMessage(BuiltinContext& context, const ArgumentList& args) {
    context.requireHost().postRuntimeMessage(Concatenation(context, args));
    return 1;
}

std::int32_t Concatenate(BuiltinContext& context, const ArgumentList& args) {
    RequireAtLeast(args, 2);
    const std::string& output = OutputVariable(args[0]);
    std::string text;
    // The text is complete before the output is written, so the output may also be a piece: with s
    // holding "a", the arguments s, s, "b" leave "ab" in s. Unlike Concatenation, this reads
    // integer variables through getString too.
    for (std::size_t i = 1; i < args.size(); ++i) text += args[i].stringValue(context.set);
    context.set.setString(output, text);
    return 1;
}

// Keep the array size equal to the number of entries. A larger size would compile and leave
// entries with an empty name and a null function, which a lookup of "" would then find.
constexpr std::array<BuiltinEntry, 27> kTable = {{
    {"isInteger", IsInteger},
    {"isString", IsString},
    {"isStr1InStr2", IsStr1InStr2},
    {"isStr1InStr2CI", IsStr1InStr2CI},
    {"areSame", AreSame},
    {"areSameCI", AreSameCI},
    {"bitExtract", BitExtract},
    {"bitSet", BitSet},
    {"bitClear", BitClear},
    {"bitTest", BitTest},
    {"trace", Trace},
    {"statusDisplay", StatusDisplay},
    {"milliSleep", MilliSleep},
    {"isDefined", IsDefined},
    {"strlen", Strlen},
    {"die", Die},
    {"isGui", IsGui},
    {"promptString", PromptString},
    {"promptInteger", PromptInteger},
    {"promptBoolean", PromptBoolean},
    {"runtimeMessage", RuntimeMessage},
    {"isFirmwareInstalled", IsFirmwareInstalled},
    {"promptChoice", PromptChoice},
    {"concatenate", Concatenate},
    {"downloadOtherFiles", DownloadOtherFiles},
    {"extractVectorField", ExtractVectorField},
    {"setupPreprgImage", SetupPreprgImage},
}};

}  // namespace
}  // namespace builtin

PackageHost& BuiltinContext::requireHost() const {
    // Built-ins reach the host through this check, so a context without one raises an exception
    // instead of dereferencing null.
    if (!host) throw cvPointerException();
    return *host;
}

PackagePrompts& BuiltinContext::requirePrompts() const {
    if (!prompts) throw cvPointerException();
    return *prompts;
}

std::span<const BuiltinEntry> BuiltinTable() { return builtin::kTable; }

const BuiltinEntry* FindBuiltin(std::string_view name) {
    for (const BuiltinEntry& entry : builtin::kTable) {
        // The table is constant and static, so the returned pointer stays valid for the whole run.
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace ostrel
