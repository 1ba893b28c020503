// Fault injection rules given on the command line, for example
// "corrupt-rx@frame=3", "nak@command=1+2", "drop-tx@rate=0.01", "dead@byte=500".
// A rule names an action, the kind of unit it counts and which units it hits:
// the N-th (counting from 1), N and the K-1 after it (N+K), N and every later
// one (N+*), or each unit with a probability (rate=P). The layer that knows a
// unit (bytes at the line, frames in a protocol) asks whether a rule hits it.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ostrel::sim {

struct FaultRule {
    std::string action;
    std::string unit;
    std::uint64_t first = 0;  // 1-based; 0 with a rate
    std::uint64_t count = 1;  // 0: every unit from first on
    double rate = 0.0;        // > 0: random hits

    bool covers(std::uint64_t index) const { return index >= first && (count == 0 || index < first + count); }
};

struct FaultAction {
    const char* name;
    const char* units;  // units it can count, separated by '|'
    const char* help;
};

// Every action a rule may name, with the units it accepts; --help prints it.
const std::vector<FaultAction>& faultActions();

// Parses one rule; the error text says what is wrong.
std::optional<FaultRule> parseFaultRule(const std::string& text, std::string& error);

class FaultSet {
public:
    FaultSet() = default;
    FaultSet(std::vector<FaultRule> rules, std::uint32_t seed, bool lowestBit = false)
        : rules_(std::move(rules)), random_(seed), lowestBit_(lowestBit) {}

    // True when a rule with this action hits unit number index (1-based).
    bool hits(const std::string& action, const std::string& unit, std::uint64_t index);
    bool has(const std::string& action) const;
    // The byte as a corruption leaves it: one random bit flipped, or the
    // lowest one (the worst case for XOR checks) when the set was made so.
    std::uint8_t corrupt(std::uint8_t byte);

private:
    std::vector<FaultRule> rules_;
    std::mt19937 random_{1};
    bool lowestBit_ = false;
};

}  // namespace ostrel::sim
