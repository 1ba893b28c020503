#include <gtest/gtest.h>

#include <map>

#include "core/Exceptions.h"
#include "formats/eeprom/cvEepromParser.h"
#include "tests/unit/formats/RecordingSink.h"

namespace ostrel {
namespace {

// Records what the parser asks of the factory and its parameters, in order.
class LoggingFactory : public cvEepromParameterFactory {
public:
    class Parameter : public cvEepromParameter {
    public:
        // The identifier is passed on as 0 because createExplicit has already logged the real one.
        // The factory is held by reference and must outlive its parameters.
        Parameter(LoggingFactory& factory, const std::string& name, std::int32_t size)
            : cvEepromParameter(name, 0, size), factory_(factory) {}
        void commit() override { factory_.log.push_back("commit " + name()); }

    private:
        LoggingFactory& factory_;
    };

    std::unique_ptr<cvEepromParameter> createFromTable(const std::string& name,
                                                       std::span<const std::int32_t> values) override {
        std::string entry = "table " + name;
        for (std::int32_t v : values) entry += " " + std::to_string(v);
        log.push_back(entry);
        return std::make_unique<Parameter>(*this, name, 0);
    }
    std::unique_ptr<cvEepromParameter> createExplicit(const std::string& name, std::uint32_t identifier,
                                                      std::int32_t size) override {
        log.push_back("explicit " + name + " " + std::to_string(identifier) + " " + std::to_string(size));
        return std::make_unique<Parameter>(*this, name, size);
    }
    void dispose(std::unique_ptr<cvEepromParameter> parameter) override {
        log.push_back("dispose " + parameter->name());
    }

    std::vector<std::string> log;
};

std::string ParseError(cvEepromParser& parser, ErrorCode code = 72) {
    try {
        parser.parseAll();
    } catch (const cvEepromException& error) {
        EXPECT_EQ(error.code(), code);
        return error.message();
    }
    return "";
}

// The files move into the reader, but the list of names stays with the caller and must outlive it.
// A name is noted before it is looked up, and an unknown one makes at() throw std::out_of_range.
EepromFileReader ReaderOf(std::map<std::string, std::string> files, std::vector<std::string>* read) {
    return [files = std::move(files), read](const std::string& name) {
        read->push_back(name);
        return files.at(name);
    };
}

using Log = std::vector<std::string>;

struct OrderCase {
    const char* text;
    Log log;
    const char* error;
};

class EepromParserOrder : public testing::TestWithParam<OrderCase> {};

// When parameters are made and committed, relative to the tokens read.
TEST_P(EepromParserOrder, CallsTheFactoryInOrder) {
    LoggingFactory factory;
    std::vector<std::string> read;
    cvEepromParser parser({"f"}, ReaderOf({{"f", GetParam().text}}, &read), factory);
    EXPECT_EQ(ParseError(parser), GetParam().error);
    EXPECT_EQ(factory.log, GetParam().log);
}

void PrintTo(const OrderCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, EepromParserOrder,
    testing::Values(
        OrderCase{"WBattLev3\n5", {"table BattLev3 5", "commit BattLev3", "dispose BattLev3"}, ""},
        OrderCase{"WOld\n1 2 text\n3 // c\n-4\nWX 1 2 3\n7 %u8\n",
                  {"table Old 1 2 3 -4", "commit Old", "dispose Old", "explicit X 1 2", "commit X", "dispose X"},
                  ""},
        // Made as soon as its header line is read, before the next token.
        OrderCase{"WX 1 2 3\n$", {"explicit X 1 2"}, "While parsing f, at line 1: Invalid character"},
        OrderCase{
            "WX 1 2 3\nWY 4 5 6\n1 %u8", {"explicit X 1 2"}, "While parsing f, at line 1: Parsing error, aborted"},
        // Committed at the first token that cannot continue it, even a bad one;
        // a character that starts no token stops the scanner first.
        OrderCase{"WA\n5\n%ascii",
                  {"table A 5", "commit A", "dispose A"},
                  "While parsing f, at line 2: Parsing error, aborted"},
        OrderCase{"WA\n5\n$", {}, "While parsing f, at line 2: Invalid character"},
        OrderCase{"WA\n5 text", {}, "While parsing f, at line 1: Parsing error, aborted"},
        OrderCase{"WX 1 2 3\n1 %u8 %u8",
                  {"explicit X 1 2", "commit X", "dispose X"},
                  "While parsing f, at line 1: Parsing error, aborted"}));

TEST(EepromParser, CountsLinesAnewInEachFileAndStopsAtTheFirstFailure) {
    test::RecordingSink sink;
    cvEepromSinkFactory factory(sink);
    std::vector<std::string> read;
    cvEepromParser parser(
        {"a.e2p", "b.e2p", "c.e2p"},
        ReaderOf(
            {{"a.e2p", "\n\n\nWAntennaGain\n1\n"}, {"b.e2p", "WAntennaGain\n2\n$"}, {"c.e2p", "WAntennaGain\n3\n"}},
            &read),
        factory);
    EXPECT_EQ(ParseError(parser), "While parsing b.e2p, at line 2: Invalid character");
    EXPECT_EQ(read, (std::vector<std::string>{"a.e2p", "b.e2p"}));
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"0x00000011 01"}));
}

// Calls the given function in place of programming, so each test chooses the type of exception
// that leaves a commit.
class ThrowingSink : public cvEepromParameterSink {
public:
    explicit ThrowingSink(std::function<void()> fail) : fail_(std::move(fail)) {}
    void program(const cvEepromParameter&) override { fail_(); }

private:
    std::function<void()> fail_;
};

TEST(EepromParser, WrapsEepromFailuresOfACommitAndPassesOthersThrough) {
    std::vector<std::string> read;
    const auto reader = ReaderOf({{"f", "WAntennaGain\n1\n"}}, &read);

    ThrowingSink eepromFailure([] { throw cvEepromException("no room", 76); });
    cvEepromSinkFactory wrapping(eepromFailure);
    cvEepromParser first({"f"}, reader, wrapping);
    EXPECT_EQ(ParseError(first, 76), "While parsing f, at line 2: no room");  // the code stays

    ThrowingSink targetFailure([] { throw cvCommandFailureException(); });
    cvEepromSinkFactory passing(targetFailure);
    cvEepromParser second({"f"}, reader, passing);
    EXPECT_THROW(second.parseAll(), cvCommandFailureException);

    cvEepromParser missing({"nowhere"}, reader, passing);
    EXPECT_THROW(missing.parseAll(), std::out_of_range);
}

}  // namespace
}  // namespace ostrel
