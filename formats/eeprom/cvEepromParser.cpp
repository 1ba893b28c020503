#include "formats/eeprom/cvEepromParser.h"

#include <utility>

#include "core/Exceptions.h"

namespace ostrel {

using Kind = EepromTokenKind;

cvEepromParser::cvEepromParser(std::vector<std::string> files, EepromFileReader reader,
                               cvEepromParameterFactory& factory)
    : files_(std::move(files)), reader_(std::move(reader)), factory_(factory) {}

void cvEepromParser::parseAll() {
    for (const std::string& name : files_) {
        const std::string text = reader_(name);
        parseText(name, text);
    }
}

void cvEepromParser::parseText(const std::string& name, std::string_view text) {
    scanner_.reset(text);
    try {
        parseFile();
    } catch (const cvEepromException& error) {
        // The code stays: a parameter too large to send is no syntax error.
        throw cvEepromException(
            "While parsing " + name + ", at line " + std::to_string(scanner_.lineCount()) + ": " + error.message(),
            error.code());
    }
}

void cvEepromParser::parseBare(std::string_view text) {
    scanner_.reset(text);
    parseFile();
}

void cvEepromParser::abort() { throw cvEepromException("Parsing error, aborted"); }

void cvEepromParser::parseFile() {
    EepromToken token = scanner_.next();
    if (token.kind != Kind::Param) abort();
    while (token.kind == Kind::Param) token = parseParameter(std::string(token.text));
    if (token.kind != Kind::End) abort();
}

// Returns the first token after the parameter, once the parameter is
// committed: a parameter ends at any token that cannot continue it, even
// one that fails next.
EepromToken cvEepromParser::parseParameter(const std::string& name) {
    EepromToken token = scanner_.next();
    if (token.kind == Kind::Number) return parseNewParameter(name, token);
    return parseOldParameter(name, token);
}

EepromToken cvEepromParser::parseOldParameter(const std::string& name, EepromToken token) {
    values_.clear();
    token = expect(token, Kind::LineEnd);
    if (token.kind != Kind::Number) abort();
    while (token.kind == Kind::Number) {
        values_.push_back(token.number);
        token = scanner_.next();
        if (token.kind == Kind::Text || token.kind == Kind::LineEnd) {
            while (token.kind == Kind::Text) token = scanner_.next();
            token = expect(token, Kind::LineEnd);
        }
    }
    commit(factory_.createFromTable(name, values_));
    return token;
}

EepromToken cvEepromParser::parseNewParameter(const std::string& name, EepromToken token) {
    const std::int32_t identifier = token.number;
    token = expect(token, Kind::Number);
    const std::int32_t size = token.number;
    token = expect(token, Kind::Number);
    token = expect(token, Kind::Number);  // a third number that is not used
    if (token.kind != Kind::LineEnd) abort();
    auto parameter = factory_.createExplicit(name, static_cast<std::uint32_t>(identifier), size);
    token = scanner_.next();
    if (token.kind != Kind::Number && token.kind != Kind::String && token.kind != Kind::LineEnd) {
        abort();
    }
    for (;; token = scanner_.next()) {
        if (token.kind == Kind::Number) {
            values_.clear();
            while (token.kind == Kind::Number) {
                values_.push_back(token.number);
                token = scanner_.next();
            }
            if (token.kind != Kind::Type) abort();
            for (std::int32_t value : values_) parameter->appendValue(value, token.type);
        } else if (token.kind == Kind::String) {
            parameter->appendText(token.text.substr(0, token.text.size() - 6));
        } else if (token.kind != Kind::LineEnd) {
            break;
        }
    }
    commit(std::move(parameter));
    return token;
}

// Checks the token and reads the next one.
EepromToken cvEepromParser::expect(EepromToken token, EepromTokenKind kind) {
    if (token.kind != kind) abort();
    return scanner_.next();
}

void cvEepromParser::commit(std::unique_ptr<cvEepromParameter> parameter) {
    parameter->commit();
    factory_.dispose(std::move(parameter));
}

}  // namespace ostrel
