// The engine's link over the in-memory line, and the frames it carries.
#pragma once

#include <atomic>

#include "link/frame/cvTargetLink.h"
#include "tests/support/FakeLine.h"
#include "tests/unit/link/LinkTestSupport.h"

namespace ostrel::test {

// A frame of the frame protocol: length, payload, XOR check.
inline Bytes Frame(const Bytes& payload) {
    Bytes frame{static_cast<std::uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    std::uint8_t check = 0;
    for (auto byte : frame) check ^= byte;
    frame.push_back(check);
    return frame;
}

// A target link on COM7 over a fake line.
struct FakeLink {
    std::shared_ptr<FakeTarget> target = std::make_shared<FakeTarget>();
    std::atomic<std::int32_t> sent{0};
    cvTargetLink link{std::make_unique<cvSerialPort>(std::make_unique<FakeLine>(target), "COM7", 115200), sent};
};

}  // namespace ostrel::test
