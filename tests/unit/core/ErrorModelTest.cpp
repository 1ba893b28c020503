#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>
#include <vector>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "core/JobOutcome.h"
#include "core/Messages.h"

namespace ostrel {
namespace {

TEST(MessageOf, TableTextsAndUnknownCodes) {
    EXPECT_EQ(MessageOf(0), "Process successful");
    EXPECT_EQ(MessageOf(23), "Cannot establish the communication with the Trivex");
    // Different codes may share one text, so a text cannot be turned back into its code.
    EXPECT_EQ(MessageOf(27), MessageOf(66));
    EXPECT_EQ(MessageOf(95), MessageOf(191));
    EXPECT_NE(MessageOf(71).find("old format\t\tfeatures now deprecated,this file"), std::string::npos);
    EXPECT_EQ(MessageOf(13), "Unknown exit code 13");
    EXPECT_EQ(MessageOf(-5), "Unknown exit code -5");
}

TEST(FormatResultLine, FieldsAndDetail) {
    EXPECT_EQ(FormatResultLine(42, 141, 12, "Downloading", ""),
              "[ERR 002A8D@0C] Communication error: unexpected answer received (Downloading)");
    EXPECT_EQ(FormatResultLine(42, 141, 12, "Downloading", "frame 3"),
              "[ERR 002A8D@0C] Communication error: unexpected answer received (Downloading / frame 3)");
    // Widths are minimums: wider values are printed in full.
    EXPECT_EQ(FormatResultLine(0x12345, 0x1FF, 0x100, "s", ""), "[ERR 123451FF@100] Unknown exit code 511 (s)");
}

TEST(PortNumberOf, Cases) {
    struct Case {
        const char* name;
        int number;
    };
    for (const Case& c : std::vector<Case>{{"COM12", 12},
                                           {"com3", 3},
                                           {"Com255", 255},
                                           {"/dev/ttyUSB0", 0},
                                           {"", 0},
                                           {"COM", 0},
                                           {"COM2147483647", INT_MAX},
                                           {"COM99999999999", INT_MAX}}) {
        EXPECT_EQ(PortNumberOf(c.name), c.number) << c.name;
    }
}

TEST(ExceptionCodes, FixedByClass) {
    EXPECT_EQ(cvStopException().code(), 1);
    EXPECT_EQ(cvSuccessException().code(), 0);
    EXPECT_EQ(cvPackageSyntaxError("x").code(), 150);
    EXPECT_EQ(cvIOException("x").code(), 130);
    EXPECT_EQ(cvBootGarbageException("x").code(), 183);
    EXPECT_EQ(cvEepromException("x").code(), 72);
    EXPECT_EQ(cvEepromException("x", 75).code(), 75);
    EXPECT_EQ(cvPortUnavailableException().code(), 20);
    EXPECT_EQ(cvSessionFailedException().code(), 23);
    EXPECT_EQ(cvPortUnexpectedException().code(), 140);
    EXPECT_EQ(cvCommandCorruptDataException().code(), 164);
    EXPECT_EQ(cvLibraryUnavailableException().code(), 172);
    EXPECT_EQ(cvMediaWriteDataException().code(), 195);
    EXPECT_EQ(cvUncompressionException().code(), 131);
    EXPECT_EQ(cvMemoryException().code(), 1);
}

// E is deduced from the argument, so the throw copies the full class. A parameter of a base type
// would cut the object down, and OutcomeOf would see the wrong class.
template <typename E>
JobOutcome OutcomeOfThrown(const E& e) {
    try {
        throw e;
    } catch (...) {
        // Must be called inside the handler, because current_exception is null once no exception
        // is being handled.
        return OutcomeOf(std::current_exception());
    }
}

TEST(OutcomeOf, CatchOrder) {
    JobOutcome verbose = OutcomeOfThrown(cvBootNoConnectException("no answer"));
    EXPECT_EQ(verbose.code, 180);
    EXPECT_EQ(verbose.detail, "no answer");
    EXPECT_EQ(verbose.diagnostic, "FATAL EXCEPTION: no answer");

    JobOutcome library = OutcomeOfThrown(cvLibraryInitException());
    EXPECT_EQ(library.code, 170);
    EXPECT_EQ(library.detail, "The plugin is incorrect");

    // The code is kept but no detail is given, so callers must allow for an empty optional.
    JobOutcome runtime = OutcomeOfThrown(cvPortGarbageException());
    EXPECT_EQ(runtime.code, 141);
    EXPECT_FALSE(runtime.detail);

    JobOutcome stop = OutcomeOfThrown(cvStopException());
    EXPECT_EQ(stop.code, 1);
    EXPECT_FALSE(stop.detail);
    EXPECT_EQ(MessageOf(stop.code), "Process was aborted by user");

    JobOutcome internal = OutcomeOfThrown(cvPointerException());
    EXPECT_EQ(internal.code, 1);
    EXPECT_EQ(internal.detail, "Internal error! Null ptr");

    // The general class keeps its own code but gets a stock detail.
    JobOutcome bare = OutcomeOfThrown(cvBaseException(77));
    EXPECT_EQ(bare.code, 77);
    EXPECT_EQ(bare.detail, "Unhandled exception");

    // An exception from outside this hierarchy has no code to offer and is reported as 1.
    JobOutcome foreign = OutcomeOfThrown(std::bad_alloc());
    EXPECT_EQ(foreign.code, 1);
    EXPECT_EQ(foreign.detail, "Unexpected exception !!");
    EXPECT_FALSE(foreign.diagnostic);
}

// An upload has no plugin handler and writes no diagnostic line; every
// runtime failure and early end starts the progress over, either way.
TEST(OutcomeOf, UploadRules) {
    const auto upload = [](auto e) {
        try {
            throw e;
        } catch (...) {
            return OutcomeOf(std::current_exception(), OutcomeRules::Upload);
        }
    };
    JobOutcome verbose = upload(cvBootNoConnectException("no answer"));
    EXPECT_EQ(verbose.detail, "no answer");
    EXPECT_FALSE(verbose.diagnostic);
    JobOutcome library = upload(cvLibraryInitException());
    EXPECT_EQ(library.code, 170);
    EXPECT_FALSE(library.detail);

    EXPECT_TRUE(library.resetsProgress);
    EXPECT_TRUE(OutcomeOfThrown(cvStopException()).resetsProgress);
    EXPECT_FALSE(OutcomeOfThrown(cvPointerException()).resetsProgress);
    EXPECT_FALSE(OutcomeOfThrown(cvBaseException(77)).resetsProgress);
}

TEST(Diagnostics, SinkCapturesLines) {
    std::vector<std::string> lines;
    DiagnosticSink previous = SetDiagnosticSink([&](std::string_view l) { lines.emplace_back(l); });
    DebugOutput("one");
    DebugOutput("two");
    // The sink holds a reference to the local vector, so the previous one is put back before the
    // vector goes away.
    SetDiagnosticSink(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace ostrel
