// Built-ins that ask the user through the job's prompts.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "package/interp/BuiltinFunctionSupport.h"
#include "package/interp/PackagePrompts.h"

namespace ostrel {

std::int32_t NumberTextToInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i < text.size() && text[i] == '0') {
        base = 8;
        const bool hexPrefix = i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X');
        if (hexPrefix && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            base = 16;
            i += 2;
        }
    }
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned digit = 99;
        if (std::isdigit(c))
            digit = c - '0';
        else if (std::isalpha(c))
            digit = static_cast<unsigned>(std::tolower(c) - 'a' + 10);
        if (digit >= base) break;
        value = std::min<std::uint64_t>(value * base + digit, 0xFFFFFFFFu);
    }
    const std::uint32_t result = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - result : result);
}

namespace builtin {

std::int32_t PromptString(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 2);
    const std::string prompt = PromptText(context, args[0]);
    // Checked before the question is asked, so a wrong output argument raises without troubling
    // the user.
    const std::string& output = OutputVariable(args[1]);
    const std::string answer =
        context.requirePrompts().askText("String value input", prompt, context.set.getString(output));
    context.set.setString(output, answer);
    return 1;
}

std::int32_t PromptInteger(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 1);
    const std::string prompt = PromptText(context, args[0]);
    // An answer without digits gives 0, which the package cannot tell from an entered 0.
    return NumberTextToInteger(context.requirePrompts().askNumber("Integer value input", prompt));
}

std::int32_t PromptBoolean(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 1);
    const std::string prompt = PromptText(context, args[0]);
    return context.requirePrompts().askYesNo("Boolean value input", prompt) ? 1 : 0;
}

std::int32_t PromptChoice(BuiltinContext& context, const ArgumentList& args) {
    // The prompt, the output variable and at least one choice.
    RequireAtLeast(args, 3);
    const std::string prompt = PromptText(context, args[0]);
    const std::string& output = OutputVariable(args[1]);
    std::vector<std::string> choices;
    // The choices keep their argument order, and integer literals are offered as decimal text.
    for (std::size_t i = 2; i < args.size(); ++i) choices.push_back(args[i].stringValue(context.set));
    const std::string answer = context.requirePrompts().askChoice("String value selection", prompt, choices);
    // The answer is stored as the prompt returned it, without a check that it is one of the
    // choices.
    context.set.setString(output, answer);
    return 1;
}

}  // namespace builtin
}  // namespace ostrel
