// The link against the simulated module's RAM downloader over RFC 2217:
// frames both ways, refusals and handshakes, streams into the flash model,
// command replies and a stop request.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/Exceptions.h"
#include "link/command/cvCommandChannel.h"
#include "link/command/cvStreamSender.h"
#include "link/frame/cvTargetLink.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/unit/link/LinkTestSupport.h"

namespace ostrel {
namespace {

using test::Bytes;
using test::CodeOf;
using test::Concat;
using Observer = test::ReplyObserver;

using test::BigEndian32;

// One simulated module and the host's link and channel on it.
struct Session {
    test::TempDir dir{"simlink"};
    std::unique_ptr<test::SimProcess> sim;
    std::atomic<std::int32_t> sent{0};
    std::unique_ptr<cvTargetLink> link;
    Observer observer;
    std::unique_ptr<cvCommandChannel> channel;

    explicit Session(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.end(), {"--output-dir", dir.path().string()});
        sim = std::make_unique<test::SimProcess>(arguments);
        link = std::make_unique<cvTargetLink>(sim->url(), 115200, sent);
        channel = std::make_unique<cvCommandChannel>(*link, &observer);
    }

    // INIT for a file with a header into medium 0 (the flash), the stream,
    // and the closing frame.
    void download(const Bytes& data, std::uint32_t address, StreamTimeouts timeouts = {}) {
        channel->execute(
            cvCodeCommand(0x20, Concat({BigEndian32(4), BigEndian32(static_cast<std::uint32_t>(data.size())),
                                        BigEndian32(address), BigEndian32(0)})));
        MemoryByteSource source(data.data(), data.size());
        cvStreamSender(*link, source, timeouts).send();
        channel->sendRawAndReceive(nullptr, 0);
    }

    std::string flashImage() {
        sim->stop();
        return test::TempDir::read(dir.file("module0.flash.bin"));
    }
};

Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>((i * 131 + seed) ^ (i >> 7));
    return data;
}

TEST(SimLink, FramesBothWays) {
    // The reply's data frame carries bytes that need Telnet escaping.
    Session s({"--reply", "0x33=data:00FFFF7F0D0A"});
    const Bytes arguments = {0xFF, 0x00, 0xFF, 0xFE};
    EXPECT_EQ(s.channel->execute(cvCodeCommand(0x33, arguments)), 6);
    EXPECT_EQ(Bytes(s.channel->data(), s.channel->data() + 6), (Bytes{0x00, 0xFF, 0xFF, 0x7F, 0x0D, 0x0A}));
    // The command frame (8 bytes) and the ACK of the data frame.
    EXPECT_EQ(s.sent.load(), 9);
    const std::string log = (s.sim->stop(), test::TempDir::read(s.dir.file("module0.commands.txt")));
    EXPECT_NE(log.find("33 GET_FWCKSUM FF00FFFE"), std::string::npos) << log;
}

TEST(SimLink, CorruptFramesAreRefusedAndRepeated) {
    // The module's data frame arrives corrupt once: the host answers 0x15,
    // both sides shake hands, and the repeat is accepted.
    Session fromTarget({"--reply", "0x50=text:HELLO", "--fault", "corrupt-tx@frame=1"});
    EXPECT_EQ(fromTarget.channel->executeForString(cvCodeCommand(0x50)), "HELLO");
    EXPECT_EQ(fromTarget.sent.load(), 4 + 1 + 1);  // command, NAK, ACK

    // The host's command arrives corrupt once: the module refuses it and the
    // host repeats it after the handshake.
    Session fromHost({"--reply", "0x50=text:HELLO", "--fault", "corrupt-rx@command=1"});
    EXPECT_EQ(fromHost.channel->executeForString(cvCodeCommand(0x50)), "HELLO");
    EXPECT_EQ(fromHost.sent.load(), 4 + 4 + 1);  // command twice, ACK
}

TEST(SimLink, TwentyTimeOutsOnOneFrameEndWithCode140) {
    Session s({"--fault", "mute@frame=1+*"});
    const std::uint8_t payload[] = {0xEE, 0x50};
    EXPECT_EQ(CodeOf([&] { s.link->sendFrame(payload, 2, 300); }), 140);
    // Every attempt was written, so every handshake between them succeeded.
    EXPECT_EQ(s.sent.load(), 20 * 4);
}

TEST(SimLink, StreamLandsByteExactInFlash) {
    Session s;
    const Bytes data = Pattern(3200, 1);
    const std::uint32_t address = 0x10000;
    const std::int32_t before = s.sent.load();
    s.channel->execute(
        cvCodeCommand(0x20, Concat({BigEndian32(4), BigEndian32(3200), BigEndian32(address), BigEndian32(0)})));
    const std::int32_t initSent = s.sent.load() - before;
    MemoryByteSource source(data.data(), data.size());
    cvStreamSender(*s.link, source).send();
    // Sizes 1560 and 80 and the end marker (4 bytes each), frames of 1560,
    // 1560 and 80 data bytes (3 more each): nothing was repeated.
    EXPECT_EQ(s.sent.load() - before - initSent, 3 * 4 + 3200 + 3 * 3);
    s.channel->sendRawAndReceive(nullptr, 0);
    const std::string flash = s.flashImage();
    ASSERT_GE(flash.size(), address + data.size());
    EXPECT_EQ(Bytes(flash.begin() + address, flash.begin() + address + data.size()), data);
    EXPECT_EQ(static_cast<std::uint8_t>(flash[address - 1]), 0xFF);
    EXPECT_EQ(static_cast<std::uint8_t>(flash[address + data.size()]), 0xFF);
}

TEST(SimLink, StillWorkingAnswersExtendTheStorageWait) {
    // Twenty "still working" answers, 15 ms apart, before each frame is stored.
    Session s({"--slow-flash", "20:15"});
    const Bytes data = Pattern(2000, 2);
    s.download(data, 0);
    const std::string flash = s.flashImage();
    EXPECT_EQ(Bytes(flash.begin(), flash.begin() + data.size()), data);
}

TEST(SimLink, StreamSurvivesLineFaults) {
    Session s({"--fault", "corrupt-rx@data=2", "--fault", "nak@size=2", "--fault", "refuse@data=4"});
    const Bytes data = Pattern(6000, 3);
    s.download(data, 0x2000);
    const std::string flash = s.flashImage();
    EXPECT_EQ(Bytes(flash.begin() + 0x2000, flash.begin() + 0x2000 + data.size()), data);
}

TEST(SimLink, StorageErrorsEndTheStream) {
    Session s({"--fault", "store-full@data=1"});
    const Bytes data = Pattern(100, 4);
    EXPECT_EQ(CodeOf([&] { s.download(data, 0); }), 190);
}

TEST(SimLink, CommandRepliesWithSteps) {
    Session s({"--reply", "0x31=plain", "--reply", "0x21=plain,msg:checking,plain:200", "--reply", "0x10=error:10",
               "--reply", "0x11=error:11", "--reply", "0x12=premsg:hello,count:3,plain,complete"});
    EXPECT_EQ(s.channel->execute(cvCodeCommand(0x31)), 0);
    EXPECT_EQ(s.observer.lastStep, 1u);

    s.observer = Observer();
    EXPECT_EQ(s.channel->execute(cvCodeCommand(0x21)), 0);
    EXPECT_EQ(s.observer.announcedSteps, 2u);
    EXPECT_EQ(s.observer.lastStep, 2u);
    EXPECT_EQ(s.observer.details, std::vector<std::string>{"checking"});

    EXPECT_EQ(CodeOf([&] { s.channel->execute(cvCodeCommand(0x10)); }), 160);
    EXPECT_EQ(CodeOf([&] { s.channel->execute(cvCodeCommand(0x11)); }), 161);

    s.observer = Observer();
    EXPECT_EQ(s.channel->execute(cvCodeCommand(0x12)), 0);
    EXPECT_EQ(s.observer.details, std::vector<std::string>{"hello"});
    EXPECT_EQ(s.observer.lastStep, 1u);
}

TEST(SimLink, StopEndsALongReadAtOnce) {
    Session s;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.link->stop();
    });
    // Code 1 is the stop; the read's own time-out would end with another.
    EXPECT_EQ(CodeOf([&] { s.link->readByte(25000); }), 1);
    stopper.join();
}

}  // namespace
}  // namespace ostrel
