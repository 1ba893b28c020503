// The boot sequence: retries and their trace, the family-1 probe, RAM
// placement, speed refusals, and autodetection with its process-wide
// counter.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Exceptions.h"
#include "link/boot/BootSequence.h"
#include "tests/unit/boot/BootRig.h"

namespace ostrel::test {
namespace {

// Fills in what the tests vary and leaves the other fields at their defaults. Family 0 asks for
// autodetection, and family 1 is settled further by a probe during the boot.
BootRequest Request(CpuFamily family, int tryNumber = 1, int rate = 115200) {
    BootRequest request;
    request.family = family;
    request.tryNumber = tryNumber;
    request.rate = rate;
    return request;
}

// Looks for the needle at any position, so the bytes around it do not matter.
bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(BootSequence, FamiliesWithoutABootMethodFailBeforeAnyByte) {
    for (CpuFamily family : {6, 9, 13, -1}) {
        BootRig rig;
        EXPECT_BOOT_FAILURE(Boot(rig.port, Request(family), rig.environment), cvBootUnknownCpuException, 182,
                            "Cannot boot up the remote target");
        EXPECT_TRUE(rig.target->written.empty());
    }
}

TEST(BootSequence, GivesUpAfterTriesPerAttemptTimesAttempts) {
    BootRig rig;
    EXPECT_BOOT_FAILURE(Boot(rig.port, Request(1, 3), rig.environment), cvBootNoConnectException, 180,
                        "Cannot boot up the remote target: giving up");
    EXPECT_EQ(rig.target->written, Bytes(30, 0x28));  // 15 connects of two bytes
    std::vector<std::string> trace;
    for (int attempt = 1; attempt <= 3; ++attempt)
        trace.insert(trace.end(), 5, "Starting up the target (attempt #" + std::to_string(attempt) + ")");
    EXPECT_EQ(rig.environment.statuses, trace);
    EXPECT_EQ(rig.environment.sleeps, std::vector<int>(15, 100));

    // Family 4 tries once per attempt and does not pause.
    BootRig baseband;
    EXPECT_BOOT_FAILURE(Boot(baseband.port, Request(4, 2), baseband.environment), cvBootNoConnectException, 180,
                        "Cannot boot up the remote target: giving up");
    EXPECT_EQ(baseband.environment.statuses,
              (std::vector<std::string>{"Starting up the target (attempt #1)", "Starting up the target (attempt #2)"}));
    EXPECT_TRUE(baseband.environment.sleeps.empty());
}

// A station waits for its next module: the wake-up goes on far beyond any
// try number until the job is stopped, under one status.
TEST(BootSequence, WakesForeverUntilStopped) {
    struct StoppingEnvironment : RecordingEnvironment {
        void sleep(int ms) override {
            RecordingEnvironment::sleep(ms);
            if (sleeps.size() == 500) throw cvStopException();
        }
    };
    BootRig rig;
    StoppingEnvironment environment;
    BootRequest request = Request(1);
    request.waitForModule = true;
    EXPECT_THROW(Boot(rig.port, request, environment), cvStopException);
    EXPECT_EQ(environment.sleeps, std::vector<int>(500, 100));
    EXPECT_EQ(environment.statuses, std::vector<std::string>{"Waiting for a module"});
}

TEST(BootSequence, WakesOnALaterTry) {
    BootRig rig;
    // The first wake-up gets no answer and the second gets 0x15, which counts as awake. The speed
    // packet that follows is accepted with 0x06.
    rig.script({{{0x28, 0x28}, {}}, {{0x28, 0x28}, {0x15}}, {XorChecked({0x04, 0x53, 0x07, 0x43, 0x02}), {0x06}}});
    const BootResult result = Boot(rig.port, Request(3), rig.environment);
    EXPECT_EQ(result.family, 3);
    EXPECT_EQ(rig.port.baudRate(), 115200);
    EXPECT_EQ(rig.environment.statuses, std::vector<std::string>{"Starting up the target (attempt #1)"});
    rig.expectFinished();
}

TEST(BootSequence, FamilyOneBecomesEightOrSeven) {
    const Bytes wake = {0x28, 0x28};
    struct Case {
        int rate;
        std::vector<Exchange> steps;
        CpuFamily family;
        int speed;
    } cases[] = {
        {230400, {{wake, {0x15}}, {XorChecked({0x04, 0x53, 0x08, 0x43, 0x01}), {0x06}}}, 8, 230400},
        {460800,
         {{wake, {0x15}},
          {XorChecked({0x04, 0x53, 0x09, 0x43, 0x01}), {0x15}},
          {{0x54, 0x05}, {}},
          {XorChecked({0x02, 0x53, 0x07}), {0x06}}},
         7,
         115200},
    };
    for (const auto& c : cases) {
        BootRig rig;
        rig.script(c.steps);
        BootRequest request = Request(1, 1, c.rate);
        request.ramExternal = true;
        const BootResult result = Boot(rig.port, request, rig.environment);
        EXPECT_EQ(result.family, c.family);
        EXPECT_EQ(rig.port.baudRate(), c.speed);
        // The method that comes back speaks the family's block protocol.
        EXPECT_TRUE(result.method->supportsRam(true));
        rig.expectFinished();
    }
    BootRig unknown;
    unknown.script({{wake, {0x15}}, {XorChecked({0x04, 0x53, 0x07, 0x43, 0x01}), {0x41}}});
    EXPECT_BOOT_FAILURE(Boot(unknown.port, Request(1), unknown.environment), cvBootNoConnectException, 180,
                        "Cannot boot up the remote target: cannot reckon target");
}

TEST(BootSequence, RefusesRamPlacementsTheFamilyCannotTake) {
    {
        BootRig rig;
        // The script runs through the speed packet because family 1 has to be told apart first;
        // only then is it known which RAM it can take.
        rig.script({{{0x28, 0x28}, {0x15}}, {XorChecked({0x04, 0x53, 0x07, 0x43, 0x01}), {0x06}}});
        BootRequest request = Request(1);
        request.ramInternal = true;
        EXPECT_BOOT_FAILURE(Boot(rig.port, request, rig.environment), cvBootFatalFailureException, 181,
                            "Cannot download the software in the internal RAM");
    }
    {
        // Refused after the wake-up, before the speed is agreed.
        BootRig rig;
        rig.script({{LittleEndian(1), {0x06, 0x06, 0x01, 0x00}}});
        BootRequest request = Request(11);
        request.ramExternal = true;
        EXPECT_BOOT_FAILURE(Boot(rig.port, request, rig.environment), cvBootFatalFailureException, 181,
                            "Cannot download the software in the external RAM");
        // Shows that the wake-up was the only thing sent, with no byte of a speed agreement after
        // it.
        rig.expectFinished();
    }
}

TEST(BootSequence, ARefusedSpeedFailsTheBoot) {
    BootRig rig;
    // Unlike family 1, where a refusal leads to a second packet, family 3 has no other speed to
    // fall back on and the boot ends as a fatal failure.
    rig.script({{{0x28, 0x28}, {0x15}}, {XorChecked({0x04, 0x53, 0x07, 0x43, 0x02}), {0x15}}});
    EXPECT_BOOT_FAILURE(Boot(rig.port, Request(3), rig.environment), cvBootFatalFailureException, 181,
                        "Failed to boot up the remote target");
}

// A module that answers one probe of the autodetection.
void Answer(BootRig& rig, int speed, const Bytes& probe, const Bytes& answer) {
    // The handler copies the speed, probe and answer, because it runs after this function has
    // returned. It answers only a single write equal to the whole probe, and only while the line
    // is at the given speed.
    rig.target->onWrite = [=](FakeTarget& t, const Bytes& bytes) {
        if (t.settings.baudRate == speed && bytes == probe) t.send(answer);
    };
}

TEST(Autodetection, FindsEachProbedFamily) {
    struct Case {
        const char* name;
        int counter;
        int speed;
        Bytes probe;
        Bytes answer;
        CpuFamily family;
        // The counter goes up by one even when family 1, 2 or 3 is found; finding family 11 sets
        // it back to 0. Family 11 is probed with the counter at 5 but not at 4, so in the latter
        // case its answer is never asked for.
        int counterAfter;
    } cases[] = {
        {"family 1", 3, 2400, {0x28}, {0x15}, 1, 4},
        {"family 3", 3, 4800, Bytes(14, 0x28), {0x15}, 3, 4},
        {"family 2", 3, 2400, {'7'}, {0x15}, 2, 4},
        {"family 11", 5, 115200, LittleEndian(1), {0x06, 0x06, 0x01, 0x00}, 11, 0},
        {"family 11 is not probed otherwise", 4, 115200, LittleEndian(1), {0x06, 0x06, 0x01, 0x00}, 0, 5},
        {"nothing", 3, 2400, {0x28}, {0x06}, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BootRig rig;
        Answer(rig, c.speed, c.probe, c.answer);
        // The counter is shared by the whole process, so each case sets it first and does not
        // depend on the tests that ran before.
        AutodetectFailures() = c.counter;
        EXPECT_EQ(Autodetect(rig.port, 115200, rig.environment), c.family);
        EXPECT_EQ(AutodetectFailures(), c.counterAfter);
    }

    BootRig baseband;
    // This target speaks first: its two bytes are sent before detection starts, and the script
    // then covers the exchange that confirms family 4.
    baseband.target->send({0x81, 0x81});
    baseband.script({{{'D'}, {'D'}}, {{0x54, 0x00}, {'O'}}});
    AutodetectFailures() = 7;
    EXPECT_EQ(Autodetect(baseband.port, 115200, baseband.environment), 4);
    EXPECT_EQ(AutodetectFailures(), 0);
}

TEST(Autodetection, ProbesTheUartModeInTheSixthAndEleventhDetection) {
    // Only the counter lives on between the rounds, as each has a new rig. It starts at 0 and
    // grows with each failure, so detection 6 begins at 5 and detection 11 at 10; the first one,
    // at 0, does not probe.
    AutodetectFailures() = 0;
    std::vector<int> probed;
    for (int detection = 1; detection <= 12; ++detection) {
        BootRig rig;
        EXPECT_EQ(Autodetect(rig.port, 115200, rig.environment), 0);
        if (Contains(rig.target->written, LittleEndian(1))) probed.push_back(detection);
    }
    EXPECT_EQ(probed, (std::vector<int>{6, 11}));
}

TEST(Autodetection, BootNumbersItsAttemptsFromZero) {
    BootRig rig;
    AutodetectFailures() = 0;
    // Two tries are numbered #0 and #1 here, while a boot with a known family starts at #1. The
    // code is the same 182 as for a family without a boot method.
    EXPECT_BOOT_FAILURE(Boot(rig.port, Request(0, 2), rig.environment), cvBootUnknownCpuException, 182,
                        "Cannot boot up the remote target: autodetection failed");
    EXPECT_EQ(rig.environment.statuses,
              (std::vector<std::string>{"Please reset the board to perform autodetection (attempt #0)",
                                        "Please reset the board to perform autodetection (attempt #1)"}));
}

TEST(Autodetection, ADetectedRomIsNotWokenAgain) {
    BootRig rig;
    // Family 3 answers the fourteen "(" at 4800 and then the rate packet.
    rig.target->onWrite = [](FakeTarget& t, const Bytes& bytes) {
        if (t.settings.baudRate == 4800 && bytes == Bytes(14, 0x28)) t.send({0x15});
        if (bytes == XorChecked({0x04, 0x53, 0x07, 0x43, 0x02})) t.send({0x06});
    };
    AutodetectFailures() = 0;
    const BootResult result = Boot(rig.port, Request(0), rig.environment);
    EXPECT_EQ(result.family, 3);
    EXPECT_EQ(rig.port.baudRate(), 115200);
    const Bytes tail = Concat({Bytes(14, 0x28), XorChecked({0x04, 0x53, 0x07, 0x43, 0x02})});
    // The comparison below reads as many bytes as the tail has, so the written data must be at
    // least that long.
    ASSERT_GE(rig.target->written.size(), tail.size());
    // Compares from the back, because detection sends other probes first and only the end of the
    // traffic matters here.
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), rig.target->written.rbegin()));
}

}  // namespace
}  // namespace ostrel::test
