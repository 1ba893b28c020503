#include "sim/core/FaultRules.h"

#include <cstdlib>

namespace ostrel::sim {

const std::vector<FaultAction>& faultActions() {
    static const std::vector<FaultAction> actions = {
        {"corrupt-rx", "byte|frame|command|data|rate", "flip a random bit of one received byte (of the unit)"},
        {"drop-rx", "byte|frame|command|data|rate", "lose one received byte (the last of the unit)"},
        {"corrupt-tx", "byte|frame|block|rate",
         "flip a random bit of one byte the module sends (of its frame or upload block)"},
        {"drop-tx", "byte|frame|block|rate", "lose one byte the module sends (of its frame; an upload block's last)"},
        {"nak", "frame|command|data|size", "answer a valid frame with NAK"},
        {"refuse", "data|size", "answer a valid stream frame with ACK (0x06) instead of accepting it"},
        {"wrong-answer", "frame|command|data|size", "answer a valid frame with 0x45 instead of its acknowledgement"},
        {"mute", "frame|command|data|size", "take the frame but never answer it (the handshake still works)"},
        {"dead", "byte|frame|command|data|size|block", "stop answering altogether: no bytes, no modem-line changes"},
        {"repeat-tx", "block", "send an acknowledged upload block again under its header number"},
        {"cts-glitch", "frame|command|data|size", "toggle CTS twice at once after taking the unit"},
        {"store-fail", "data", "answer the storage of a data frame with a write error (0x45)"},
        {"store-corrupt", "data", "answer the storage of a data frame with corrupt data (0x18)"},
        {"store-full", "data", "answer the storage of a data frame with medium full (0x19)"},
    };
    return actions;
}

namespace {

// The bars at both ends make the search match whole names: "frame" is found in "byte|frame|rate",
// but "fram" is not, and neither is an empty unit.
bool unitAllowed(const FaultAction& action, const std::string& unit) {
    const std::string units = std::string("|") + action.units + "|";
    return units.find("|" + unit + "|") != std::string::npos;
}

// Base 0 accepts prefixes, so "0x10" is 16 and "010" is 8. Empty text is turned away first because
// strtoull() would leave end at the terminator and make it look like a valid 0.
bool parseCount(const std::string& text, std::uint64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 0);
    return *end == '\0';
}

}  // namespace

std::optional<FaultRule> parseFaultRule(const std::string& text, std::string& error) {
    const auto at = text.find('@');
    // The search starts at the '@', so an '=' before it does not count. "nak@command=1+2" splits
    // into "nak", "command" and "1+2".
    const auto eq = text.find('=', at == std::string::npos ? 0 : at);
    if (at == std::string::npos || eq == std::string::npos) {
        error = "fault \"" + text + "\": expected ACTION@UNIT=N[+K|+*] or ACTION@rate=P";
        return std::nullopt;
    }
    FaultRule rule;
    rule.action = text.substr(0, at);
    rule.unit = text.substr(at + 1, eq - at - 1);
    const std::string where = text.substr(eq + 1);

    const FaultAction* action = nullptr;
    for (const auto& a : faultActions()) {
        if (rule.action == a.name) action = &a;
    }
    if (action == nullptr) {
        error = "fault \"" + text + "\": unknown action \"" + rule.action + "\"";
        return std::nullopt;
    }
    if (!unitAllowed(*action, rule.unit)) {
        error = "fault \"" + text + "\": " + rule.action + " counts " + action->units;
        return std::nullopt;
    }
    if (rule.unit == "rate") {
        char* end = nullptr;
        rule.rate = std::strtod(where.c_str(), &end);
        // A rate of 0 is refused because hits() takes 0 as the mark of a counted rule.
        if (where.empty() || *end != '\0' || rule.rate <= 0.0 || rule.rate > 1.0) {
            error = "fault \"" + text + "\": the rate must lie in (0, 1]";
            return std::nullopt;
        }
        // A rate applies to bytes: "drop-tx@rate=0.01" is stored with unit "byte" and rate 0.01,
        // and hits() then draws a number without asking covers().
        rule.unit = "byte";
        rule.count = 0;
        return rule;
    }
    const auto plus = where.find('+');
    // Without a '+', substr() takes the whole text and count keeps its default of 1.
    if (!parseCount(where.substr(0, plus), rule.first) || rule.first == 0) {
        error = "fault \"" + text + "\": the unit number counts from 1";
        return std::nullopt;
    }
    if (plus != std::string::npos) {
        const std::string more = where.substr(plus + 1);
        if (more == "*") {
            rule.count = 0;
        } else if (!parseCount(more, rule.count) || rule.count == 0) {
            error = "fault \"" + text + "\": expected +K (K > 0) or +*";
            return std::nullopt;
        }
    }
    return rule;
}

// Call it once per unit and action, since a rate rule draws a new number each time. After a first
// hit the remaining rules draw nothing, which also shapes the random sequence.
bool FaultSet::hits(const std::string& action, const std::string& unit, std::uint64_t index) {
    bool hit = false;
    for (const auto& rule : rules_) {
        if (rule.action != action || rule.unit != unit) continue;
        if (rule.rate > 0.0) {
            hit = hit || std::uniform_real_distribution<double>(0.0, 1.0)(random_) < rule.rate;
        } else {
            hit = hit || rule.covers(index);
        }
    }
    return hit;
}

std::uint8_t FaultSet::corrupt(std::uint8_t byte) {
    // With bit 1, 0x41 becomes 0x43; with lowestBit_ it becomes 0x40 and no random number is used.
    const int bit = lowestBit_ ? 0 : std::uniform_int_distribution<int>(0, 7)(random_);
    return static_cast<std::uint8_t>(byte ^ (1u << bit));
}

// Looks at the action alone, whatever its unit or range, and draws nothing from the generator.
bool FaultSet::has(const std::string& action) const {
    for (const auto& rule : rules_) {
        if (rule.action == action) return true;
    }
    return false;
}

}  // namespace ostrel::sim
