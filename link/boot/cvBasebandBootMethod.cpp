#include "link/boot/cvBasebandBootMethod.h"

#include <array>

#include "core/Exceptions.h"

namespace ostrel {
namespace {

// Speed, code, and the speed the PC then runs at (921600 runs at 460800).
struct BasebandRate {
    int speed;
    std::uint8_t code;
    int runSpeed;
};

constexpr BasebandRate kBasebandRates[] = {
    {9600, 0, 9600},     {19200, 1, 19200},   {38400, 2, 38400},   {57600, 3, 57600},
    {115200, 4, 115200}, {230400, 5, 230400}, {460800, 6, 460800}, {921600, 6, 460800},
};
// Any other speed runs as 115200.
constexpr BasebandRate kDefaultRate = {115200, 4, 115200};

// Not every speed runs as asked: 921600 gives code 6 with the PC at 460800, and an unlisted 14400
// gives code 4 with 115200.
BasebandRate BasebandRateOf(int speed) {
    for (const BasebandRate& row : kBasebandRates)
        if (row.speed == speed) return row;
    return kDefaultRate;
}

constexpr std::uint8_t kAnnounce = 0x81;
constexpr std::uint8_t kOk = 'O';
constexpr std::size_t kChunk = 128;

// Register values that map the program's RAM.
constexpr std::uint32_t kFamily4Setup = 0x30000000;
constexpr std::uint32_t kFamily4External = 0x18000000;
constexpr std::uint32_t kFamily4Internal = 0x0C000000;
constexpr std::uint32_t kFamily5ExternalSetup = 0xBC000000;
constexpr std::uint32_t kFamily5External = 0x90000000;
constexpr std::uint32_t kFamily5Internal = 0;

}  // namespace

cvBasebandBootMethod::cvBasebandBootMethod(cvSerialPort& port, BootEnvironment& environment, BasebandVariant variant,
                                           bool probing)
    : cvBootMethod(port, environment),
      variant_(variant),
      syncTimeoutMs_(probing ? limits().probeSyncMs : limits().basebandSyncMs),
      externalRam_(variant == BasebandVariant::Family4) {}

// The ROM announces itself with 0x81 bytes and echoes 'D' once it listens.
bool cvBasebandBootMethod::connect() {
    try {
        port_.setLine(115200, 1, 0);
        // The first byte only shows that something is sending; its value is dropped and the second
        // byte is judged.
        ReadByte(port_, syncTimeoutMs_);
        std::uint8_t last = ReadByte(port_, syncTimeoutMs_);
        // Each further 0x81 is answered with another 'D' until the echo comes. For example 0x81,
        // 0x81, 0x81, 'D' sends 'D' twice, then 0x54 0x00, and ends on 'O'. Silence inside the
        // loop returns false, but a missing 'O' at the end leaves as cvBootGarbageException.
        for (;;) {
            Send(port_, {'D'});
            if (last != kAnnounce) return false;
            last = ReadByte(port_, limits().basebandAnswerMs);
            if (last == kAnnounce) continue;
            if (last != 'D') throw cvBootFatalFailureException("Failed to connect with the baseband");
            Send(port_, {0x54, 0x00});
            expectO();
            return true;
        }
    } catch (const cvPortTimeoutException&) {
        return false;
    }
}

bool cvBasebandBootMethod::setSpeed(int bitsPerSecond) {
    const BasebandRate rate = BasebandRateOf(bitsPerSecond);
    // The 'O' is still read at the old speed, so the PC port may change only after this call.
    command({'R', rate.code});
    SetPcSpeed(port_, rate.runSpeed);
    if (variant_ == BasebandVariant::Family5) {
        environment_.sleep(1000);
        port_.purgeBoth();
    }
    describeTarget();
    if (variant_ == BasebandVariant::Family4) {
        setRegister(kFamily4Setup);
        loadWords({1, 0x805, 0x805, 0});
        // This selection comes after the setup words, so that it is the one in force when
        // sendProgram starts loading.
        setRegister(externalRam_ ? kFamily4External : kFamily4Internal);
    } else if (externalRam_) {
        setRegister(kFamily5ExternalSetup);
        loadWords({4, 0x805, 0x805, 0});
        setRegister(kFamily5External);
    } else {
        setRegister(kFamily5Internal);
    }
    return true;
}

// The ROM describes itself in a 16-byte record, which goes back to it.
void cvBasebandBootMethod::describeTarget() {
    Send(port_, {'Q'});
    std::array<std::uint8_t, 16> record;
    // A record cut short counts as a timeout, which setSpeed lets through to its caller.
    if (port_.read(record.data(), static_cast<int>(record.size()), limits().basebandAnswerMs) !=
        static_cast<int>(record.size()))
        throw cvPortTimeoutException();
    command(Joined({'D', 0, 0, 0, 0}, record.data(), record.size()));
}

void cvBasebandBootMethod::sendProgram(cvNamedSource& program) {
    std::array<std::uint8_t, kChunk> chunk;
    for (;;) {
        // A chunk under 128 bytes marks the end: 300 bytes go as 128, 128 and 44. A program of
        // exactly 256 bytes needs a third read, which yields nothing and sends nothing.
        const std::size_t n = ReadChunk(program, chunk.data(), chunk.size());
        if (n > 0) loadBlock(chunk.data(), n);
        if (n < kChunk) break;
    }
}

void cvBasebandBootMethod::finish() {
    if (variant_ == BasebandVariant::Family4) {
        setRegister(externalRam_ ? kFamily4External : kFamily4Internal);
        // The jump is sent without waiting for 'O', and the line settings change right after it.
        Send(port_, {'J'});
        port_.setLine(port_.baudRate(), 0, 1);
    } else {
        setRegister(externalRam_ ? kFamily5External : kFamily5Internal);
        Send(port_, {'J'});
        port_.setParity(0);
    }
}

void cvBasebandBootMethod::command(const Bytes& bytes) {
    Send(port_, bytes);
    expectO();
}

void cvBasebandBootMethod::setRegister(std::uint32_t value) {
    Bytes bytes{'S'};
    AppendLittleEndian32(bytes, value);
    command(bytes);
}

// 'L', the number of words less one, the data zero-padded to whole words.
void cvBasebandBootMethod::loadBlock(const std::uint8_t* data, std::size_t count) {
    // Rounds up to whole words: 5 bytes make 2 words, a count byte of 1 and three zero bytes of
    // padding. The count must not be zero, since words - 1 would wrap to 255; sendProgram checks
    // for that and loadWords is called with four words.
    const std::size_t words = (count + 3) / 4;
    Bytes bytes = Joined({'L', static_cast<std::uint8_t>(words - 1)}, data, count);
    bytes.resize(2 + 4 * words, 0);
    command(bytes);
}

void cvBasebandBootMethod::loadWords(std::initializer_list<std::uint32_t> words) {
    Bytes data;
    for (std::uint32_t word : words) AppendLittleEndian32(data, word);
    loadBlock(data.data(), data.size());
}

void cvBasebandBootMethod::expectO() {
    // Zero stands for silence, so a timeout and a wrong answer end in the same exception.
    std::uint8_t answer = 0;
    try {
        answer = ReadByte(port_, limits().basebandAnswerMs);
    } catch (const cvPortTimeoutException&) {
    }
    if (answer != kOk) throw cvBootGarbageException("Failed to communicate with the baseband");
}

}  // namespace ostrel
