// Runs every .e2p file of the e2p folder through the parser and compares the
// parameters sent, and the final error if any, with the .expected file beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Exceptions.h"
#include "formats/eeprom/cvEepromParser.h"
#include "tests/support/TempDir.h"
#include "tests/unit/formats/RecordingSink.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// A line feed at the end of the text adds no empty line, and an empty text gives no lines, which
// matches a run that sends nothing and does not fail.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> SendFile(const fs::path& file) {
    test::RecordingSink sink;
    cvEepromSinkFactory factory(sink);
    const std::string name = file.filename().string();
    cvEepromParser parser(
        {name}, [&](const std::string&) { return test::TempDir::read(file); }, factory);
    try {
        parser.parseAll();
    } catch (const cvEepromException& error) {
        EXPECT_EQ(error.code(), 72);
        sink.lines.push_back("error: " + error.message());
    }
    return sink.lines;
}

TEST(EepromGoldenFiles, EachFileSendsWhatItsExpectedFileSays) {
    int cases = 0;
    for (const auto& entry : fs::directory_iterator(OSTREL_E2P_CASES)) {
        if (entry.path().extension() != ".e2p") continue;
        fs::path expected = entry.path();
        expected.replace_extension(".expected");
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(SendFile(entry.path()), Lines(test::TempDir::read(expected.string())));
        ++cases;
    }
    // Without this check a folder with no cases would pass unnoticed.
    EXPECT_GT(cases, 0) << "no cases found in " << OSTREL_E2P_CASES;
}

}  // namespace
}  // namespace ostrel
