// Small helpers shared by the link's unit and integration tests: byte
// builders, the code of whatever a call throws, and an observer of command
// replies.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "link/command/cvCommandChannel.h"

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes BigEndian32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The code of the engine exception that f throws, 0 when it returns.
template <typename F>
ErrorCode CodeOf(F&& f) {
    try {
        f();
    } catch (const cvBaseException& e) {
        return e.code();
    }
    return 0;
}

struct ReplyObserver : CommandObserver {
    std::vector<std::string> details;
    std::uint32_t announcedSteps = 0;
    std::uint32_t lastStep = 0;
    void setDetail(const std::string& text) override { details.push_back(text); }
    void beginSteps(std::uint32_t count) override { announcedSteps = count; }
    void stepDone(std::uint32_t step) override { lastStep = step; }
};

}  // namespace ostrel::test
