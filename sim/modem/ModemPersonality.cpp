/*
 * Collects the host's bytes into a command line, matches it against the known AT commands at a
 * carriage return and replies over the same line. AT+CMGS diverts the bytes that follow into a
 * message text until Ctrl-Z or Escape brings command mode back. Mode and partial line are members,
 * so a command or message may arrive split over several calls. One table of rates serves the start
 * setting, AT+IPR and the configuration check.
 */
#include "sim/modem/ModemPersonality.h"

#include <algorithm>
#include <cctype>

#include "sim/core/PersonalityRegistry.h"

namespace ostrel::sim {

namespace {

constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::uint8_t kEscape = 0x1B;
// Keep 0 out of this table: supportedRate() returns 0 to say that a rate is refused.
constexpr std::uint32_t kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};

// Fixed answers of the identity queries, by command without "AT".
struct FixedAnswer {
    const char* command;
    const char* text;
};
// Compared whole with the upper-cased command, so a key with a lower-case letter would never
// match.
constexpr FixedAnswer kFixedAnswers[] = {
    {"+CSQ", "+CSQ: 23,99"},
    {"+CCID", "+CCID: 89860012345678901234"},
    {"^SCID", "^SCID: 89860012345678901234"},
    {"+CGMR", "SIMMODEM R01A01"},
    {"I3", "SIMMODEM R01A01"},
};

// Commands that are only acknowledged.
constexpr const char* kAcknowledged[] = {"", "D10086;", "H", "&W", "^SSYNC=1"};

std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix compares unequal, so no length check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The rate of a decimal text when the modem supports it, else 0.
std::uint32_t supportedRate(const std::string& text) {
    // At most seven digits reach stoul, so the value stays below 10000000 and cannot overflow.
    // "115200" gives 115200; "12345" is numeric but not in the table and gives 0, as does "+9600"
    // for its sign.
    const bool digits = !text.empty() && text.size() < 8 &&
                        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
    const auto baud = digits ? static_cast<std::uint32_t>(std::stoul(text)) : 0;
    return std::find(std::begin(kRates), std::end(kRates), baud) != std::end(kRates) ? baud : 0;
}

}  // namespace

void ModemPersonality::started() {
    if (const std::string* rate = line_.config().setting("modem-rate")) rate_ = supportedRate(*rate);
    // Runs without a configured rate too, so that the UART gets the default format.
    setRate(rate_);
}

void ModemPersonality::received(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Tested for each byte, because a carriage return can open a message in the middle of a
        // buffer; the bytes after it already belong to the text.
        if (inMessage_) {
            onMessageByte(bytes[i]);
        } else {
            onCommandByte(bytes[i]);
        }
    }
}

void ModemPersonality::onCommandByte(std::uint8_t byte) {
    // The echo precedes execution, so the carriage return comes back ahead of the answer, and ATE0
    // itself is still echoed.
    if (echo_) line_.send(byte);
    if (byte == '\r') {
        std::string command;
        command.swap(commandLine_);
        execute(command);
    } else if (byte != '\n' && byte != kCtrlZ) {
        commandLine_ += static_cast<char>(byte);
    }
}

// The text of a short message ends with Ctrl-Z (sent) or Escape (dropped).
void ModemPersonality::onMessageByte(std::uint8_t byte) {
    if (byte == kCtrlZ) {
        inMessage_ = false;
        // The first message gets reference 1; a message dropped with Escape uses up no number.
        info("+CMGS: " + std::to_string(++messageReference_));
        result("OK");
    } else if (byte == kEscape) {
        inMessage_ = false;
        result("OK");
    } else if (echo_) {
        line_.send(byte);
    }
}

void ModemPersonality::execute(const std::string& command) {
    // Lines without the attention prefix are not commands (an empty line,
    // a stray Ctrl-Z): a modem passes over them silently.
    const std::string upper = upperCase(command);
    if (!startsWith(upper, "AT")) return;
    line_.trace("modem: " + command);
    // The prefix check guarantees the two characters skipped here. The trace above keeps the
    // client's own spelling, while matching uses upper case.
    if (!answer(upper.substr(2))) result("ERROR");
}

bool ModemPersonality::answer(const std::string& command) {
    for (const auto& fixed : kFixedAnswers) {
        if (command == fixed.command) {
            info(fixed.text);
            result("OK");
            return true;
        }
    }
    if (std::find(std::begin(kAcknowledged), std::end(kAcknowledged), command) != std::end(kAcknowledged) ||
        startsWith(command, "+CGDCONT=")) {
        result("OK");
        return true;
    }
    if (command == "E0" || command == "E1") {
        echo_ = command == "E1";
        result("OK");
        return true;
    }
    if (command == "+CMGF=0" || command == "+CMGF=1") {
        textMode_ = command == "+CMGF=1";
        result("OK");
        return true;
    }
    if (command == "+CMGF?") {
        info(std::string("+CMGF: ") + (textMode_ ? "1" : "0"));
        result("OK");
        return true;
    }
    if (startsWith(command, "+CMGS=")) {
        // No OK yet: onMessageByte() sends the final result when the text ends.
        inMessage_ = true;
        send("\r\n> ");
        return true;
    }
    if (command == "+IPR?") {
        info("+IPR: " + std::to_string(rate_));
        result("OK");
        return true;
    }
    if (command == "+IPR=?") {
        std::string rates;
        for (std::uint32_t rate : kRates) rates += (rates.empty() ? "" : ",") + std::to_string(rate);
        info("+IPR: (),(" + rates + ")");
        result("OK");
        return true;
    }
    if (startsWith(command, "+IPR=")) {
        const std::uint32_t baud = supportedRate(command.substr(5));
        // Returning false makes execute() answer ERROR, and the old rate stays in force.
        if (baud == 0) return false;
        // The answer still leaves at the old rate; from then on the UART
        // runs at the new one.
        result("OK");
        setRate(baud);
        return true;
    }
    return false;
}

void ModemPersonality::setRate(std::uint32_t baud) {
    rate_ = baud;
    // A fresh format also sets 8 data bits, no parity and one stop bit.
    LineFormat format;
    format.baudRate = baud;
    line_.setUartFormat(format);
}

void ModemPersonality::send(const std::string& text) {
    line_.send(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

namespace {

const PersonalityRegistration kRegistration{{
    "modem",
    "a GSM modem answering AT commands (echo, +CSQ, +CMGS, +IPR)",
    [](ModuleLine& line) { return std::make_unique<ModemPersonality>(line); },
    {{"modem-rate", "<baud>", "the modem's UART rate at start (default 115200)"}},
    [](const ModuleConfig& config, std::string& error) {
        const std::string* rate = config.setting("modem-rate");
        // The same test as in started(), so a text that passes here cannot turn into rate 0 there.
        // A missing setting is fine because the default stands.
        if (!rate || supportedRate(*rate) != 0) return true;
        error = "--modem-rate: the modem does not run at \"" + *rate + "\" bit/s";
        return false;
    },
}};

}  // namespace

}  // namespace ostrel::sim
