#include "sim/core/Options.h"

#include <gtest/gtest.h>

#include "sim/core/PersonalityRegistry.h"

namespace ostrel::sim {
namespace {

// The program's personalities live in its own sources; these stand in.
class Idle : public Personality {
public:
    // Input is ignored, since these tests never run a module.
    void received(const std::uint8_t*, std::size_t) override {}
};
const PersonalityRegistration downloader({"downloader",
                                          "stand-in",
                                          [](ModuleLine&) { return std::make_unique<Idle>(); },
                                          {{"slow-flash", "N", "help"}},
                                          [](const ModuleConfig& c, std::string& e) {
                                              e = "bad slow-flash";
                                              return c.setting("slow-flash") == nullptr ||
                                                     *c.setting("slow-flash") != "x";
                                          }});
const PersonalityRegistration modem({"modem", "stand-in", [](ModuleLine&) { return std::make_unique<Idle>(); }, {}});

// Clears whatever was filled in before an error, so an empty module list means failure in the
// tests below.
SimOptions parse(const std::vector<std::string>& arguments, std::string& error) {
    SimOptions options;
    if (!parseOptions(arguments, options, error)) options.modules.clear();
    return options;
}

// Options ahead of the first --module are the defaults, and each --module opens a new module. The
// first one keeps 8M, which is 8 << 20 bytes; the second replaces it with 512K, which is 512 <<
// 10.
TEST(Options, DefaultsApplyToEveryModuleAndEachModuleOverridesThem) {
    std::string error;
    const auto options = parse({"--flash-size", "8M", "--slow-flash", "3", "--module", "--module", "--personality",
                                "modem", "--flash-size", "512K", "--port", "5000"},
                               error);
    ASSERT_EQ(options.modules.size(), 2u) << error;
    EXPECT_EQ(options.modules[0].index, 0);
    EXPECT_EQ(options.modules[0].flashSize, 8u << 20);
    EXPECT_EQ(*options.modules[0].setting("slow-flash"), "3");
    EXPECT_EQ(options.modules[1].personality, "modem");
    EXPECT_EQ(options.modules[1].flashSize, 512u << 10);
    EXPECT_EQ(options.modules[1].port, 5000);
}

// Three modules from port 7000 get 7000, 7001 and 7002. Without a port nothing is counted up: the
// second module also keeps 0.
TEST(Options, CountNumbersThePortsFromTheOneGiven) {
    std::string error;
    const auto options = parse({"--count", "3", "--port", "7000"}, error);
    ASSERT_EQ(options.modules.size(), 3u) << error;
    EXPECT_EQ(options.modules[2].port, 7002);
    EXPECT_EQ(parse({"--count", "2"}, error).modules[1].port, 0);
}

// Each case expects a part of the message. The slow-flash text comes from the downloader's check
// and is prefixed with the module's index, 0 here because a command line without --module still
// describes one module.
TEST(Options, ErrorsNameTheOptionAtFault) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--flash-size", "big"}, "--flash-size"},
        {{"--flash-size"}, "--flash-size: missing value"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--personality", "toaster"}, "unknown personality \"toaster\""},
        {{"--fault", "nak@frame=0"}, "--fault"},
        {{"--count", "2", "--module"}, "--count cannot be combined"},
        {{"--slow-flash", "x"}, "module 0: bad slow-flash"},
        {{"stray"}, "unexpected argument \"stray\""},
    };
    for (const auto& [arguments, expected] : cases) {
        std::string error;
        EXPECT_TRUE(parse(arguments, error).modules.empty()) << expected;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

// The list mixes general options with --slow-flash and modem, which the help can only know from
// the registrations above.
TEST(Options, HelpListsEveryOptionAndPersonality) {
    const std::string help = helpText();
    for (const char* word : {"--output-dir", "--count", "--module", "--port", "--flash-size", "--ram-size", "--media",
                             "--line-rate", "--fault", "--slow-flash", "modem", "store-full", "module<i>.flash.bin"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace ostrel::sim
