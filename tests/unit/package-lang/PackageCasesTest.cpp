// Runs every package of cases/ against recording fakes and compares what
// happened (calls out, the failure, the variables left) with the .expect
// file beside it. OSTREL_UPDATE_EXPECTED=1 rewrites the .expect files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FakeHost.h"
#include "core/Diagnostics.h"
#include "package/interp/cvPackageRunner.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are, which matters for exact comparison and line counts.
// A file that cannot be opened gives an empty string, so a missing .expect file shows up as a
// mismatch.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every case starts with the same caller-set variables.
std::string RunCase(const std::string& text) {
    cvParameterSet set;
    set.declareInteger("ERROR_LINE", 0);
    set.declareString("LABEL", "label.bin");
    set.declareString("PRESET", "caller");
    test::RecordingHost host;
    test::ScriptedPrompts prompts;
    std::vector<std::string> lines;
    const DiagnosticSink previous =
        SetDiagnosticSink([&](std::string_view line) { host.log.push_back("debug " + std::string(line)); });
    try {
        cvPackageRunner(text, set, &host, &prompts).run();
    } catch (const cvVerboseRuntimeException& failure) {
        host.log.push_back("error " + std::to_string(failure.code()) + ": " + failure.message());
    } catch (const cvBaseException& failure) {
        host.log.push_back("error " + std::to_string(failure.code()));
    }
    SetDiagnosticSink(previous);
    for (const std::string& question : prompts.questions) host.log.push_back("prompt " + question);
    std::string result;
    for (const std::string& line : host.log) result += line + "\n";
    for (const std::string& line : test::DumpVariables(set)) result += line + "\n";
    return result;
}

TEST(PackageCases, EachCaseGivesItsExpectedResult) {
    // Being set is enough, whatever the value, even "0".
    const bool update = std::getenv("OSTREL_UPDATE_EXPECTED") != nullptr;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(OSTREL_PACKAGE_CASES)) {
        if (entry.path().extension() != ".pkg") continue;
        ++count;
        fs::path expectedPath = entry.path();
        expectedPath.replace_extension(".expect");
        const std::string actual = RunCase(ReadFile(entry.path()));
        // The temporary stream closes at the end of this statement, so the comparison below reads
        // the new content.
        if (update) std::ofstream(expectedPath, std::ios::binary) << actual;
        EXPECT_EQ(actual, ReadFile(expectedPath)) << entry.path().filename();
    }
    // An empty directory would otherwise pass without comparing anything.
    EXPECT_GT(count, 0) << "no cases found in " << OSTREL_PACKAGE_CASES;
}

}  // namespace
}  // namespace ostrel
