// Reads EEPROM parameter files and hands every parameter, as soon as it is
// complete, to the factory's parameters to be committed.
//
// A file is one or more parameters, in either of two formats:
//   old:  PARAM LINE_END number_line { number_line }
//         number_line = NUMBER { NUMBER } [ { TEXT } LINE_END ]
//   new:  PARAM NUMBER NUMBER NUMBER LINE_END data_line { data_line }
//         data_line = NUMBER { NUMBER } TYPE | STRING | LINE_END
// There is no error recovery: the first token that does not fit ends the
// file with "Parsing error, aborted".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/eeprom/cvEepromParameter.h"
#include "formats/eeprom/cvEepromScanner.h"

namespace ostrel {

// Returns the whole text of a file named as the download statement names it.
using EepromFileReader = std::function<std::string(const std::string& name)>;

class cvEepromParser {
public:
    cvEepromParser(std::vector<std::string> files, EepromFileReader reader, cvEepromParameterFactory& factory);

    // Parses the files in order and stops at the first failure. Failures of
    // the file are raised as cvEepromException "While parsing <file>, at line
    // <n>: <reason>", with the code of the reason (72, or 76 for a parameter
    // too large to send); failures of the reader or of the target pass
    // unchanged.
    void parseAll();

    // Parses one file's text, with the same errors as parseAll().
    void parseText(const std::string& name, std::string_view text);

    // Parses one file's text and lets every failure pass as it was raised,
    // for callers that word their own messages (lineCount() says where).
    void parseBare(std::string_view text);

    // Where the scanner stands in the text being parsed.
    int lineCount() const { return scanner_.lineCount(); }
    std::size_t position() const { return scanner_.position(); }
    void setNamesOnlyAtLineStart(bool on) { scanner_.setNamesOnlyAtLineStart(on); }

private:
    void parseFile();
    EepromToken parseParameter(const std::string& name);
    EepromToken parseOldParameter(const std::string& name, EepromToken token);
    EepromToken parseNewParameter(const std::string& name, EepromToken token);
    EepromToken expect(EepromToken token, EepromTokenKind kind);
    void commit(std::unique_ptr<cvEepromParameter> parameter);
    [[noreturn]] static void abort();

    std::vector<std::string> files_;
    EepromFileReader reader_;
    cvEepromParameterFactory& factory_;
    cvEepromScanner scanner_;
    std::vector<std::int32_t> values_;
};

}  // namespace ostrel
