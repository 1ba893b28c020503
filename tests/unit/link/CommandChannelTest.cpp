// Remote commands against a scripted reply: acceptance, steps of each kind,
// target messages, error numbers and protocol violations.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/Exceptions.h"
#include "link/command/cvCommandChannel.h"
#include "tests/unit/link/FakeLink.h"

namespace ostrel {
namespace {

using test::BigEndian32;
using test::Bytes;
using test::Concat;
using test::FakeLink;
using test::FakeTarget;
using test::Frame;

using Observer = test::ReplyObserver;

// The target acknowledges the command frame and then sends the reply.
void Replies(FakeLink& f, const Bytes& reply) {
    // Only the first write, the command frame, starts the reply. The host may write again while it
    // reads the frames in the reply, and answering those writes too would send the script twice.
    // The flag lives in the lambda, hence mutable.
    f.target->onWrite = [reply, first = true](FakeTarget& t, const Bytes&) mutable {
        if (!first) return;
        first = false;
        t.send({0x06});
        t.send(reply);
    };
}

const Bytes kAccepted = {0xD4};
Bytes Steps(std::uint32_t n) { return BigEndian32(n); }
// A plain step is its kind byte, a big-endian time estimate and the byte that reports it done.
Bytes PlainStep(std::uint32_t estimate = 0) { return Concat({{0xD4}, BigEndian32(estimate), {0xEF}}); }
Bytes MessageStep(const std::string& text) {
    // As a step, a message carries a four-byte estimate before its frame; a message before
    // acceptance has none, so that case is spelled out in the table.
    return Concat({{0x4D}, BigEndian32(0), Frame(Bytes(text.begin(), text.end()))});
}
Bytes TargetError(std::uint32_t number) { return Concat({{0x45}, BigEndian32(number)}); }

struct ReplyCase {
    const char* name;
    Bytes reply;
    ErrorCode code;           // 0: the command succeeds
    int result = 0;           // the data length it returns
    std::uint32_t steps = 0;  // steps reported done
    std::vector<std::string> details = {};
};

TEST(CommandChannel, InterpretsReplies) {
    const ReplyCase cases[] = {
        {"one plain step", Concat({kAccepted, Steps(1), PlainStep()}), 0, 0, 1},
        {"no steps", Concat({kAccepted, Steps(0)}), 0},
        {"two steps and a message between them",
         Concat({kAccepted, Steps(2), PlainStep(), MessageStep("erasing"), PlainStep()}),
         0,
         0,
         2,
         {"erasing"}},
        {"data step", Concat({kAccepted, Steps(1), {0xAA}, BigEndian32(0), Frame({'4', '.', '2'})}), 0, 3, 1},
        {"complete before the last step", Concat({kAccepted, Steps(3), PlainStep(), {0x55}}), 0, 0, 1},
        {"message before acceptance",
         Concat({{0x4D}, Frame({'h', 'i', 0, 'x'}), kAccepted, Steps(0)}),
         0,
         0,
         0,
         {"hi"}},
        {"still working and a message inside a step",
         Concat({kAccepted,
                 Steps(1),
                 {0xD4},
                 BigEndian32(100),
                 {0xD8, 0xD8, 0x4D},
                 BigEndian32(7),
                 Frame({'x'}),
                 {0xD8, 0xEF}}),
         0,
         0,
         1,
         {"x"}},
        {"error 10 is unavailable", TargetError(10), 160},
        {"error 11 is a failure", TargetError(11), 161},
        {"error 2 is a full medium", TargetError(2), 190},
        {"error in a step", Concat({kAccepted, Steps(2), PlainStep(), TargetError(5)}), 191, 0, 1},
        {"error inside a plain step", Concat({kAccepted, Steps(1), {0xD4}, BigEndian32(0), {0xD8}, TargetError(6)}),
         192},
        {"refused 0x18", {0x18}, 161},
        {"refused 0x19", {0x19}, 161},
        {"unavailable 0xDD", {0xDD}, 160},
        {"failed step", Concat({kAccepted, Steps(1), {0x18}}), 161},
        {"ACK is no acceptance", {0x06}, 141},
        {"unknown step kind", Concat({kAccepted, Steps(1), {0xEF}}), 141},
        {"unknown answer in a step", Concat({kAccepted, Steps(1), {0xD4}, BigEndian32(0), {0x55}}), 141},
        {"silent after acceptance", kAccepted, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLink f;
        Observer observer;
        cvCommandChannel channel(f.link, &observer);
        Replies(f, c.reply);
        ErrorCode code = 0;
        int result = -1;
        try {
            result = channel.execute(cvCodeCommand(0x50));
        } catch (const cvBaseException& e) {
            code = e.code();
        }
        EXPECT_EQ(code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(result, c.result);
        }
        EXPECT_EQ(observer.lastStep, c.steps);
        EXPECT_EQ(observer.details, c.details);
    }
}

TEST(CommandChannel, HandshakeThenTheCommandFrame) {
    FakeLink f;
    cvCommandChannel channel(f.link);
    Replies(f, Concat({kAccepted, Steps(0)}));
    channel.execute(cvCodeCommand(0x51, BigEndian32(921600)));
    // The fake target counts a handshake each time the host drops RTS after having raised it.
    EXPECT_EQ(f.target->handshakes, 1);
    EXPECT_EQ(f.target->writes.front(), Frame({0xEE, 0x51, 0x00, 0x0E, 0x10, 0x00}));
}

TEST(CommandChannel, StepTimeOutsFollowTheEstimates) {
    FakeLink f;
    cvCommandChannel channel(f.link);
    Replies(f, Concat({kAccepted, Steps(1), PlainStep(1234)}));
    channel.execute(cvCodeCommand(0x11));
    // The estimate comes before the final 0xEF, so the last read is the one it governs. With a
    // single step, 5000 ms are added: 1234 gives 6234.
    EXPECT_EQ(f.target->readTimeouts.back(), 1234 + 5000);

    FakeLink g;
    cvCommandChannel several(g.link);
    Replies(g, Concat({kAccepted, Steps(2), PlainStep(1234), PlainStep(0)}));
    Observer observer;
    several.setObserver(&observer);
    several.execute(cvCodeCommand(0x11));
    // With two steps, the last has an estimate of 0 and its read gets 2000 ms: neither the 5000 ms
    // of a single step nor anything left from the 1234 of the step before.
    EXPECT_EQ(g.target->readTimeouts.back(), 2000);
    EXPECT_EQ(observer.announcedSteps, 2u);
}

TEST(CommandChannel, ResultsAsNumberTextOrHandledData) {
    const auto dataReply = [](const Bytes& data) {
        return Concat({kAccepted, Steps(1), {0xAA}, BigEndian32(0), Frame(data)});
    };
    {
        FakeLink f;
        cvCommandChannel channel(f.link);
        Replies(f, dataReply({0x00, 0x0E, 0x10, 0x00}));
        EXPECT_EQ(channel.executeForInt(cvCodeCommand(0x33)), 921600u);
    }
    {
        FakeLink f;
        cvCommandChannel channel(f.link);
        Replies(f, dataReply({0x12, 0x34}));
        EXPECT_THROW(channel.executeForInt(cvCodeCommand(0x33)), cvPortGarbageException);
    }
    {
        FakeLink f;
        cvCommandChannel channel(f.link);
        Replies(f, dataReply({'F', 'L', 'A', 'S', 'H'}));
        EXPECT_EQ(channel.executeForString(cvCodeCommand(0x50)), "FLASH");
    }
    {
        FakeLink f;
        cvCommandChannel channel(f.link);
        Replies(
            f,
            Concat({kAccepted, Steps(2), {0xAA}, BigEndian32(0), Frame({1}), {0xAA}, BigEndian32(0), Frame({2, 3})}));
        Bytes seen;
        EXPECT_EQ(channel.executeWithHandler(
                      cvCodeCommand(0x60),
                      [&](const std::uint8_t* data, int length) { seen.insert(seen.end(), data, data + length); }),
                  2);
        EXPECT_EQ(seen, (Bytes{1, 2, 3}));
    }
}

TEST(CommandChannel, RawFrameSkipsMarkAndHandshake) {
    FakeLink f;
    cvCommandChannel channel(f.link);
    Replies(f, Concat({kAccepted, Steps(0)}));
    const std::uint8_t bytes[] = {0x21, 0x01};
    // The bytes are still framed with length and check, but no 0xEE goes in front and RTS is not
    // dropped. The reply is read as for any other command.
    channel.sendRawAndReceive(bytes, 2);
    EXPECT_EQ(f.target->writes.front(), Frame({0x21, 0x01}));
    EXPECT_EQ(f.target->handshakes, 0);
}

TEST(CommandChannel, CurrentChannelIsPerThread) {
    FakeLink f;
    EXPECT_EQ(cvCommandChannel::current(), nullptr);
    {
        cvCommandChannel channel(f.link);
        EXPECT_EQ(cvCommandChannel::current(), &channel);
        cvCommandChannel* other = &channel;
        std::thread([&] { other = cvCommandChannel::current(); }).join();
        EXPECT_EQ(other, nullptr);
    }
    EXPECT_EQ(cvCommandChannel::current(), nullptr);
    EXPECT_EQ(cvCommandChannel::lookup("HWDETECT"), 0x50);
}

}  // namespace
}  // namespace ostrel
