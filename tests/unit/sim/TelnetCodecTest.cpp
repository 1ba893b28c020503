/*
 * Feeds the decoder one Telnet stream cut in two and compares the event text, then checks the
 * bytes the encoder appends.
 */
#include "sim/rfc2217/TelnetCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::sim {
namespace {

// Events as text, so that one comparison shows the whole order.
std::string decode(const Bytes& stream, std::size_t split) {
    std::string events;
    TelnetDecoder decoder({[&](std::uint8_t b) { events += "d" + std::to_string(b) + " "; },
                           [&](std::uint8_t verb, std::uint8_t option) {
                               events += "o" + std::to_string(verb) + ":" + std::to_string(option) + " ";
                           },
                           [&](std::uint8_t option, const Bytes& payload) {
                               events += "s" + std::to_string(option) + "[";
                               for (auto b : payload) events += std::to_string(b) + ",";
                               events += "] ";
                           }});
    decoder.feed(stream.data(), split);
    decoder.feed(stream.data() + split, stream.size() - split);
    return events;
}

TEST(TelnetDecoder, GivesTheSameEventsWhereverTheStreamIsCut) {
    // Data 1, escaped 0xFF, WILL 44, SB 44 with an escaped 0xFF, NOP, data 2.
    const Bytes stream{1, 0xFF, 0xFF, 0xFF, 0xFB, 44, 0xFF, 0xFA, 44, 1, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xF1, 2};
    // FF FF decodes to one data byte 255, in plain data and inside the subnegotiation alike; FF F1
    // yields no event.
    const std::string expected = "d1 d255 o251:44 s44[1,255,] d2 ";
    // Cuts 0 and 17 make one of the two feeds empty; the others can split an escape pair, so the
    // decoder must keep its state between calls.
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        EXPECT_EQ(decode(stream, split), expected) << "cut at " << split;
    }
}

TEST(TelnetEncoder, DoublesEveryIac) {
    Bytes out;
    const Bytes data{0xFF, 0x00, 0xFF};
    appendEscaped(out, data.data(), data.size());
    appendSubnegotiation(out, 44, {107, 0xFF});
    // FF 00 FF grows to five bytes, then FF FA 44 opens the subnegotiation, 107 and a doubled FF
    // follow, and FF F0 closes it.
    EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFA, 44, 107, 0xFF, 0xFF, 0xFF, 0xF0}));
}

}  // namespace
}  // namespace ostrel::sim
