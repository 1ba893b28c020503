#include <gtest/gtest.h>

#include "app/HelpText.h"
#include "app/OptionTable.h"

namespace ostrel {
namespace {

// Dashes are escaped in roff, so "-BIN" is written "\-BIN".
std::string RoffName(std::string_view name) {
    std::string escaped;
    for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    return escaped;
}

TEST(HelpText, ManualPageHasEveryOptionExitStatusAndNoUnescapedRequests) {
    const std::string page = ManPage({"Ostrel", "9.8.7"});
    EXPECT_EQ(page.rfind(".TH OSTREL 1 ", 0), 0u);
    for (const OptionSpec& option : Options())
        EXPECT_NE(page.find(".B " + RoffName(option.name)), std::string::npos) << option.name;
    EXPECT_NE(page.find(".SH EXIT STATUS"), std::string::npos);
    // Every line that starts with a dot is a request the page means.
    std::size_t at = 0;
    while ((at = page.find("\n.", at)) != std::string::npos) {
        ++at;
        const std::string request = page.substr(at, 3);
        EXPECT_TRUE(request == ".TH" || request == ".SH" || request == ".SS" || request == ".TP" || request == ".B " ||
                    request == ".I ")
            << page.substr(at, page.find('\n', at) - at);
    }
}

TEST(HelpText, UsageAndManualPageSayWhereTheFilesAre) {
    for (const std::string& text : {UsageText(), ManPage({"Ostrel", "9.8.7"})}) {
        for (const char* place : {"Ostrel.ini", "$XDG_CONFIG_HOME/ostrel", "builtins.qpf", "/usr/share/ostrel"})
            EXPECT_NE(text.find(place), std::string::npos) << place;
    }
}

TEST(HelpText, UsageGroupsEveryOptionOnceWithItsValue) {
    const std::string usage = UsageText();
    for (const OptionSpec& option : Options()) {
        // The newline and indent in front and the space behind make the match exact, so an option
        // whose name begins another option's name is not counted twice.
        const std::string entry = "\n  " + std::string(option.name) +
                                  (option.valueName.empty() ? " " : " " + std::string(option.valueName) + " ");
        const std::size_t first = usage.find(entry);
        EXPECT_NE(first, std::string::npos) << option.name;
        EXPECT_EQ(usage.find(entry, first + 1), std::string::npos) << option.name << " listed twice";
    }
}

}  // namespace
}  // namespace ostrel
