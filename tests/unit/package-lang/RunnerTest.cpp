/*
 * Runs package texts against a host that records requests and plays back prepared answers, and
 * checks which variables end up in the parameter set and what error text comes back. Variables
 * reach the set from the target, from the package's own declarations, from copied options and from
 * the job's options, so the order of these sources and the clashes between them are the main
 * subject. The tests compare the set, the error text and the host's log, the last to show how far
 * a run got. Scanning is covered too: it reports a package's header and options without running
 * its code.
 */
#include <gtest/gtest.h>

#include "PackageRun.h"
#include "package/interp/JobVariables.h"

namespace ostrel {
namespace {

using test::PackageRun;

TEST(PackageRunner, ReadsTheTargetVariablesBeforeTheBody) {
    PackageRun run;
    // The value 1 must give way to the target's 4096. A leading i makes the runner fetch an
    // integer, a leading s another string, so the body computes 4096 + 512 = 4608.
    run.set.declareInteger("FLASH_SIZE", 1);
    run.host.stringAnswers = {"iFLASH_SIZE", "sFLASH_NAME", "wren flash", "iRAM_SIZE", ""};
    run.host.integerAnswers = {4096, 512};
    ASSERT_EQ(run.run("integer seen = FLASH_SIZE + RAM_SIZE;"), "");
    EXPECT_EQ(run.set.getInteger("seen"), 4608);
    EXPECT_EQ(run.set.getString("FLASH_NAME"), "wren flash");
    // Five string requests and two integer requests.
    EXPECT_EQ(run.host.log.size(), 7u);
}

TEST(PackageRunner, RejectsABadTypeLetterFromTheTarget) {
    PackageRun run;
    // The letter x is neither i nor s. The run stops after the first request, so the second answer
    // is not fetched and the file command does not reach the host.
    run.host.stringAnswers = {"xNAME", "1"};
    EXPECT_EQ(run.run("file: \"fw.bin\";"), "error 141");
    EXPECT_EQ(run.host.log, std::vector<std::string>{"exec-str HWDETECT"});
}

TEST(PackageRunner, RegistersTheSetAsTheThreadsCurrentOneWhileRunning) {
    struct Probe : test::RecordingHost {
        cvParameterSet* seen = nullptr;
        // Called in the middle of the run, the one moment at which the registration can be
        // observed.
        void downloadFile(const std::string&) override { seen = cvParameterSet::current(); }
    };
    cvParameterSet set;
    Probe host;
    cvPackageRunner("corvane package[1.0] named \"p\" { file: \"x\"; }", set, &host).run();
    EXPECT_EQ(host.seen, &set);
    EXPECT_EQ(cvParameterSet::current(), nullptr);
}

TEST(PackageRunner, NeverEvaluatesAPackageThatFailsToParse) {
    PackageRun run;
    run.set.declareInteger("ERROR_LINE", 77);
    EXPECT_EQ(run.run("integer a = 1;\nfile: \"fw.bin\";\nexec: ERASE_OBJ\n"),
              "error 150: line 7: syntax error at \"}\" missing SEMICOLON\n");
    EXPECT_TRUE(run.host.log.empty());
    // No integer a appears, although its declaration stands before the error: parsing ends before
    // evaluation starts.
    EXPECT_EQ(test::DumpVariables(run.set), std::vector<std::string>{"integer ERROR_LINE = 77"});
}

TEST(PackageRunner, ScanListsTheHeaderAndTheSharedOptions) {
    const PackageInfo info = ScanPackage(
        "corvane package[1.0] named \"pkg\" version \"3.1\" by \"team\"\n"
        "SHAREDVARS { integer B; integer A; string S; }\n"
        "PROLOGUE { call die(\"never\"); }\n"
        "{ exec: ERASE_OBJ; }");
    EXPECT_FALSE(info.error);
    EXPECT_EQ(info.name, "pkg");
    EXPECT_EQ(info.version, "3.1");
    EXPECT_EQ(info.author, "team");
    EXPECT_EQ(info.errorText, "");
    // Sorted by name, not in the declared order B, A.
    EXPECT_EQ(info.integerOptions, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(info.stringOptions, std::vector<std::string>{"S"});

    const PackageInfo broken = ScanPackage("corvane package[1.0] named \"pkg\" { x = ; }");
    EXPECT_TRUE(broken.error);
    // The header was well formed, yet a failed scan gives no name.
    EXPECT_EQ(broken.name, "");
    EXPECT_NE(broken.errorText.find("line 1: syntax error at \";\""), std::string::npos);
    EXPECT_TRUE(broken.integerOptions.empty());

    const PackageInfo plain = ScanPackage("corvane package[1.0] named \"plain\" file: \"x\";");
    EXPECT_FALSE(plain.error);
    EXPECT_TRUE(plain.integerOptions.empty() && plain.stringOptions.empty());
}

TEST(ParameterSet, ReportsMisuseWithTheNameAndCopiesOptionsIn) {
    cvParameterSet set;
    set.declareInteger("n", 1);
    set.declareString("s", "x");
    // Gives code and message as one string, or an empty one when nothing is thrown.
    const auto message = [&](auto&& action) -> std::string {
        try {
            action();
        } catch (const cvVerboseRuntimeException& failure) {
            return std::to_string(failure.code()) + " " + failure.message();
        }
        return "";
    };
    EXPECT_EQ(message([&] { set.declareString("n", ""); }), "153 n already exists");
    EXPECT_EQ(message([&] { set.setInteger("s", 2); }), "151 s type mismatch");
    EXPECT_EQ(message([&] { set.getString("n"); }), "151 n type mismatch");
    EXPECT_EQ(message([&] { set.getInteger("z"); }), "152 z unknown");
    EXPECT_EQ(message([&] { set.setString("z", ""); }), "152 z unknown");

    // Integers and strings share one set of names. n goes from 1 to 5 and m and t are new, while
    // the integer for s and the string for n are dropped without an error because the types
    // differ.
    set.copyIn({{"n", 5}, {"s", 6}, {"m", 7}}, {{"n", "skipped"}, {"t", "new"}});
    EXPECT_EQ(test::DumpVariables(set),
              (std::vector<std::string>{"integer m = 7", "integer n = 5", "string s = \"x\"", "string t = \"new\""}));
}

TEST(JobVariables, AreDefinedInOrderAndOverwriteSameTypedOptions) {
    cvParameterSet set;
    set.declareInteger("ERROR_LINE", 3);
    set.declareString("STR_WORKING_DIR", "old");
    JobContext options;
    options.startAddress = 0x1000;
    options.eraseObjects = options.guiMode = true;
    options.workingDir = "/work";
    options.fileList = "a.bin;b.e2p";
    DefineJobVariables(set, options);
    // The dump is sorted by name, so it says nothing of the order of definition; the clash below
    // does.
    EXPECT_EQ(test::DumpVariables(set),
              (std::vector<std::string>{
                  "integer BOOL_ERASE_CUSTO = 0", "integer BOOL_ERASE_EMB = 0", "integer BOOL_ERASE_OBJ = 1",
                  "integer BOOL_ERASE_WHOLE = 0", "integer BOOL_FW_RESET = 0", "integer BOOL_GUI_MODE = 1",
                  "integer ERROR_LINE = 4096", "integer RAW_BIN_ORIGIN = 4096",
                  "string STR_OTHER_FILES = \"a.bin;b.e2p\"", "string STR_WORKING_DIR = \"/work\""}));

    // An option of the other type stops the definition at that variable.
    cvParameterSet clash;
    clash.declareString("BOOL_GUI_MODE", "yes");
    EXPECT_THROW(DefineJobVariables(clash, options), cvNameCollisionParameterException);
    // Variables defined before the clash stay in the set; there is no rollback.
    EXPECT_TRUE(clash.hasInteger("BOOL_ERASE_WHOLE"));
    EXPECT_FALSE(clash.hasInteger("BOOL_FW_RESET"));
}

}  // namespace
}  // namespace ostrel
