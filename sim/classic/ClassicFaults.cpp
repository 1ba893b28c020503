/*
 * Turns --classic-fault texts into rules and decides, message by message, whether one of them
 * strikes. Two constant tables hold the names of actions and kinds; add() and the help text both
 * read them, so a new row reaches both at once. next() moves on the counter of its kind with each
 * call and then looks through the rules that add() has stored, so it must be called exactly once
 * per message.
 */
#include "sim/classic/ClassicFaults.h"

#include <cstdlib>

namespace ostrel::sim::classic {

namespace {

// The kinds stand between bars, as in "|data|", so that a search for "|" + name + "|" finds whole
// names and no part of one.
struct ActionName {
    FaultAction action;
    const char* name;
    const char* help;
    const char* kinds;  // kinds it applies to, "" for every kind
};

const std::vector<ActionName>& actions() {
    static const std::vector<ActionName> list = {
        {FaultAction::Refuse, "refuse", "answer with the kind's refusal (below)", ""},
        {FaultAction::Mute, "mute", "take the message, answer nothing", ""},
        {FaultAction::Wrong, "wrong", "answer 0x45 in place of the answer", ""},
        {FaultAction::Dead, "dead", "stop answering altogether from this message on", ""},
        {FaultAction::Inflate, "inflate", "answer a data frame with an inflate error (0xD4)", "|data|"},
        {FaultAction::Corrupt, "corrupt", "send an upload data frame with a wrong data check byte", "|upload|"},
        {FaultAction::Rewind, "rewind", "answer an upload request with a rewind to the region's start", "|upload|"},
    };
    return list;
}

// Base 0 takes decimal, 0x hexadecimal and 0-prefixed octal. A leading minus is refused because
// strtoull would wrap it into a huge positive number; *end catches trailing text such as "3x".
bool number(const std::string& text, std::uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 0);
    return !text.empty() && text[0] != '-' && *end == '\0';
}

// "N", "N+K", "N+*"; empty: every message.
bool parseRange(const std::string& where, FaultRule& range) {
    // A count of 0 means no end. "3" gives first 3, count 1; "3+2" covers messages 3 and 4; "3+*"
    // gives first 3, count 0.
    range.first = 1;
    range.count = 0;
    if (where.empty()) return true;
    const auto plus = where.find('+');
    if (!number(where.substr(0, plus), range.first) || range.first == 0) return false;
    range.count = 1;
    if (plus == std::string::npos) return true;
    const std::string more = where.substr(plus + 1);
    if (more == "*") {
        range.count = 0;
        return true;
    }
    // A typed count of 0 is refused, since it would otherwise read as endless.
    return number(more, range.count) && range.count > 0;
}

}  // namespace

// A kind without a row here cannot be named in a rule. The refusal text serves the help only; the
// byte itself is chosen where the message is answered.
const std::vector<ClassicFaultKind>& classicFaultKinds() {
    static const std::vector<ClassicFaultKind> kinds = {
        {MessageKind::Wake, "wake", "boot frame: NAK; speed byte: no answer"},
        {MessageKind::Block, "block", "boot ROM packet, XMODEM block or EOT: NAK"},
        {MessageKind::Handshake, "handshake", "0x15 in place of 0xA5"},
        {MessageKind::Rate, "rate", "speed code: 0x15, the rate stays"},
        {MessageKind::Start, "start", "start frame: 0x15, no flash detection"},
        {MessageKind::Erase, "erase", "erase request: 0x15 in place of 0xE9"},
        {MessageKind::Size, "size", "frame length: 0x15"},
        {MessageKind::Data, "data", "data frame: 0xD5 (programming failure), nothing stored"},
        {MessageKind::Eod, "eod", "end of download: 0x15"},
        {MessageKind::Checksum, "checksum", "checksum: 0x17 (incorrect)"},
        {MessageKind::Eeprom, "eeprom", "EEPROM parameter or end of parameters: 0x15, nothing stored"},
        {MessageKind::Custo, "custo", "customization block: 0xC9 with the no-space error byte"},
        {MessageKind::Upload, "upload", "enter upload or upload request: 0x15"},
        {MessageKind::Terminate, "terminate", "termination: 0x15, the downloader stays"},
    };
    return kinds;
}

std::string classicFaultHelp() {
    std::string text = "ACTION: ";
    for (const auto& action : actions()) {
        std::string kinds = action.kinds;
        // Strips the outer bars: "|data|" becomes ", data only".
        if (!kinds.empty()) kinds = ", " + kinds.substr(1, kinds.size() - 2) + " only";
        text += std::string(action.name) + " (" + action.help + kinds + "); ";
    }
    text += "KIND and its refusal: ";
    for (const auto& kind : classicFaultKinds()) text += std::string(kind.name) + " (" + kind.refusal + "); ";
    return text + "counted from 1 per connection; repeatable. Example: --classic-fault refuse@data=3";
}

bool ClassicFaults::add(const std::string& text, std::string& error) {
    // The message is set first so that each early return carries it; success clears it at the end.
    error = "--classic-fault \"" + text + "\": expected ACTION@KIND[=N[+K|+*]] (see --help)";
    const auto at = text.find('@');
    if (at == std::string::npos) return false;
    const auto eq = text.find('=', at);
    const std::string actionName = text.substr(0, at);
    // In "refuse@data=3" the @ is at 6 and the = at 11, which leaves 11 - 6 - 1 = 4 characters:
    // "data".
    const std::string kindName = text.substr(at + 1, eq == std::string::npos ? std::string::npos : eq - at - 1);
    // None and Count stand for "not found" until the tables supply real values.
    Rule rule{FaultAction::None, MessageKind::Count, {}};
    for (const auto& action : actions()) {
        // An action that does not apply to the kind stays None, so "inflate@erase" is rejected
        // like an unknown name.
        const bool fits = !*action.kinds || std::string(action.kinds).find("|" + kindName + "|") != std::string::npos;
        if (actionName == action.name && fits) rule.action = action.action;
    }
    for (const auto& kind : classicFaultKinds()) {
        if (kindName == kind.name) rule.kind = kind.kind;
    }
    if (rule.action == FaultAction::None || rule.kind == MessageKind::Count ||
        !parseRange(eq == std::string::npos ? "" : text.substr(eq + 1), rule.range)) {
        return false;
    }
    rules_.push_back(rule);
    error.clear();
    return true;
}

FaultAction ClassicFaults::next(MessageKind kind) {
    // Counted before the rules are looked at, so the first message has index 1 and messages that
    // no rule hits count too.
    const std::uint64_t index = ++counts_[static_cast<std::size_t>(kind)];
    for (const auto& rule : rules_) {
        // The first rule that matches wins, in the order the options were added.
        if (rule.kind == kind && rule.range.covers(index)) return rule.action;
    }
    return FaultAction::None;
}

}  // namespace ostrel::sim::classic
