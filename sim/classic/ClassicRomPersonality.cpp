/*
 * Simulates a classic module's boot ROM from power-on until the loaded program takes over.
 * Received bytes are queued, and one loop hands them to the step of the current state: asleep,
 * then length-prefixed packets or XMODEM blocks depending on the CPU, then done. Steps collect the
 * program in an image that is finally matched against the configured programs, and a downloader
 * gets the line. Wake messages and well-formed blocks are answered through one function that
 * applies the configured faults, and only a normal answer lets the message take effect. A
 * quiet-time timer clears half-received messages.
 */
#include "sim/classic/ClassicRomPersonality.h"

#include <numeric>

#include "sim/classic/ClassicRates.h"
#include "sim/classic/Checks.h"
#include "sim/core/PersonalityRegistry.h"

namespace ostrel::sim::classic {

namespace {

constexpr std::uint8_t ACK = 0x06;
constexpr std::uint8_t NAK = 0x15;
constexpr std::uint8_t BOOT_FRAME = 0x28;
constexpr std::uint8_t SOH = 0x01;
constexpr std::uint8_t EOT = 0x04;
constexpr std::size_t BOOT_FRAME_LENGTH = 5;
constexpr std::size_t MAX_PACKET = 32;
constexpr std::size_t XMODEM_DATA = 128;
// Four bytes surround the data: SOH, the number, its complement and the sum, 132 in all.
constexpr std::size_t XMODEM_BLOCK = XMODEM_DATA + 4;
constexpr std::uint32_t FF_RATE = 300;
constexpr std::uint32_t LINDEN_MAX_RATE = 115200;
// Silence after which a partial message is given up.
constexpr Milliseconds QUIET{50};

bool isWakeFormat(const LineFormat& format, std::uint32_t rate) {
    return format == LineFormat{rate, 8, parity::NONE, stopsize::ONE};
}

const char* cpuName(Cpu cpu) {
    switch (cpu) {
        case Cpu::Hornbeam: return "Hornbeam";
        case Cpu::Linden: return "Linden";
        case Cpu::Spruce: return "Spruce";
    }
    return "";
}

}  // namespace

ClassicRomPersonality::ClassicRomPersonality(ModuleLine& line) : line_(line) {
    std::string ignored;  // checked at start-up
    readClassicSettings(line.config(), settings_, ignored);
}

void ClassicRomPersonality::powerOn() {
    state_ = State::Asleep;
    // Starts true when no 0xFF is needed, so that bootFrame() has a single flag to test.
    wokenByFf_ = !settings_.needsFf;
    nakPending_ = false;
    nextBlock_ = 1;
    input_.clear();
    image_.clear();
    // Asleep the ROM hears every format and picks out what it knows.
    line_.setUartFormat(LineFormat{0, 8, parity::NONE, stopsize::ONE});
    line_.setDsr(true);
    line_.setCts(true);
}

void ClassicRomPersonality::received(const std::uint8_t* bytes, std::size_t count) {
    if (state_ == State::Asleep) {
        const LineFormat& format = line_.hostFormat();
        for (std::size_t i = 0; i < count; ++i) {
            // The 0xFF is consumed here and never queued. Bytes in other formats are dropped,
            // except that a host rate of 0 passes as if it matched.
            if (isWakeFormat(format, FF_RATE) && bytes[i] == 0xFF && !wokenByFf_) {
                wokenByFf_ = true;
                log("0xFF heard at 300 bit/s");
            } else if (format.baudRate == 0 || isWakeFormat(format, WAKE_RATE)) {
                input_.push_back(bytes[i]);
            }
        }
    } else {
        input_.insert(input_.end(), bytes, bytes + count);
    }
    lastInput_ = line_.now();
    process();
    // Leftover bytes are an unfinished message, so a wake-up is set to drop them if nothing
    // follows.
    if (!input_.empty() && state_ != State::Done) line_.wakeAt(lastInput_ + QUIET);
}

void ClassicRomPersonality::lineFormatChanged(const LineFormat&) { sendNakWhenHostFollows(); }

void ClassicRomPersonality::timer() {
    // The silence is measured again because bytes may have come since the wake-up was set: with
    // input at 0 and 30 ms, a call at 50 ms sees only 20 ms of quiet and leaves the queue alone.
    if (input_.empty() || line_.now() - lastInput_ < QUIET) return;
    line_.trace("classic ROM: incomplete packet of " + std::to_string(input_.size()) + " bytes dropped");
    input_.clear();
}

void ClassicRomPersonality::process() {
    bool progress = true;
    // A step returns true after consuming at least one byte and false when it must wait for more,
    // which is what ends the loop.
    while (progress && !input_.empty()) {
        switch (state_) {
            case State::Asleep: progress = asleep(); break;
            case State::Packets: progress = packet(); break;
            case State::XmodemWaiting:
            case State::Xmodem: progress = xmodem(); break;
            case State::Done:
                input_.clear();
                progress = false;
                break;
        }
    }
}

bool ClassicRomPersonality::asleep() { return settings_.cpu == Cpu::Linden ? speedDigit() : bootFrame(); }

// 0x28 0x02 0x53 code (0x53 ^ 0x02 ^ code); anything else is skipped byte
// by byte.
bool ClassicRomPersonality::bootFrame() {
    if (input_.front() != BOOT_FRAME) {
        input_.pop_front();
        return true;
    }
    if (input_.size() < BOOT_FRAME_LENGTH) return false;
    const std::uint8_t code = input_[3];
    const auto rate = rateOfCode(code);
    // For code 7 the last byte must be 0x53 ^ 0x02 ^ 0x07 = 0x56, giving 115200 bit/s. On a
    // mismatch only the first byte goes, so a real frame beginning inside these five is still
    // found.
    if (input_[1] != 0x02 || input_[2] != 0x53 || input_[4] != (0x53 ^ 0x02 ^ code) || !rate) {
        input_.pop_front();
        return true;
    }
    input_.erase(input_.begin(), input_.begin() + BOOT_FRAME_LENGTH);
    if (!wokenByFf_) {
        log("boot frame not heard: asleep until 0xFF at 300 bit/s");
        return true;
    }
    // The ACK is handed over before the format changes. After a fault the ROM stays asleep and the
    // host can send the frame again.
    if (!answer(MessageKind::Wake, ACK, NAK)) return true;
    line_.setUartFormat(LineFormat{*rate, 8, parity::NONE, stopsize::ONE});
    state_ = State::Packets;
    log(std::string(cpuName(settings_.cpu)) + " woken by the boot frame, packets at " + std::to_string(*rate) +
        " bit/s");
    return true;
}

// '0' + code, the code of a speed up to 115200 bit/s.
bool ClassicRomPersonality::speedDigit() {
    const std::uint8_t digit = input_.front();
    input_.pop_front();
    const auto rate = digit >= '0' ? rateOfCode(static_cast<std::uint8_t>(digit - '0')) : std::nullopt;
    // '7' gives 115200 and passes; '8' gives 230400 and is ignored. answer() comes last so that
    // only usable speed bytes count as wake messages. It sends nothing for a normal wake, as the
    // NAK below is the reply.
    if (!rate || *rate > LINDEN_MAX_RATE || !answer(MessageKind::Wake, 0, 0)) return true;
    line_.setUartFormat(LineFormat{*rate, 8, parity::NONE, stopsize::ONE});
    state_ = State::XmodemWaiting;
    nakPending_ = true;
    log(std::string(cpuName(settings_.cpu)) + " woken by the speed byte, XMODEM at " + std::to_string(*rate) +
        " bit/s");
    // Covers a host already at the new speed; otherwise lineFormatChanged() sends the NAK later.
    sendNakWhenHostFollows();
    return true;
}

// The receiver's NAK goes once the host's line runs at the new speed: it
// would be lost before.
void ClassicRomPersonality::sendNakWhenHostFollows() {
    if (!nakPending_ || !(line_.hostFormat() == line_.uartFormat())) return;
    // Cleared so that further format changes do not repeat the NAK.
    nakPending_ = false;
    line_.send(NAK);
}

bool ClassicRomPersonality::packet() {
    const std::size_t count = input_.front();
    // Length byte, data and XOR byte, hence count + 2.
    if (input_.size() < count + 2) return false;
    Bytes bytes(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(count + 2));
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(count + 2));
    // An empty packet with a zero XOR byte ends the program and gets no answer of its own.
    if (count == 0 && bytes[1] == 0) {
        startProgram(1);
        return true;
    }
    // The XOR runs over the length byte too: 02 10 20 32 gives 0. An oversized packet has already
    // been removed whole, so the next length byte is still read from the right place.
    if (count > MAX_PACKET || xorOf(bytes.data(), bytes.size()) != 0 || !fitsRam(count)) {
        line_.send(NAK);
        return true;
    }
    if (answer(MessageKind::Block, ACK, NAK)) image_.insert(image_.end(), bytes.begin() + 1, bytes.end() - 1);
    return true;
}

bool ClassicRomPersonality::xmodem() {
    const std::uint8_t first = input_.front();
    if (first == EOT) {
        input_.pop_front();
        // The image is made of whole 128-byte blocks here, hence the granularity.
        if (answer(MessageKind::Block, ACK, NAK)) startProgram(XMODEM_DATA);
        return true;
    }
    if (first != SOH) {
        // Before the first block the host may wake the ROM again.
        if (state_ == State::XmodemWaiting) return speedDigit();
        input_.pop_front();
        return true;
    }
    if (input_.size() < XMODEM_BLOCK) return false;
    Bytes block(input_.begin(), input_.begin() + XMODEM_BLOCK);
    input_.erase(input_.begin(), input_.begin() + XMODEM_BLOCK);
    xmodemBlock(block);
    return true;
}

// 0x01, number, 255 - number, 128 bytes, 8-bit sum. A repeat of the block
// before is acknowledged and dropped.
void ClassicRomPersonality::xmodemBlock(const Bytes& block) {
    const std::uint8_t number = block[1];
    const auto sum = static_cast<std::uint8_t>(std::accumulate(block.begin() + 3, block.end() - 1, 0u));
    if (static_cast<std::uint8_t>(number + block[2]) != 0xFF || sum != block.back()) {
        line_.send(NAK);
        return;
    }
    // The host repeats a block when it missed the ACK. The image test keeps block 0 from passing
    // as a repeat before block 1 has arrived.
    if (number == static_cast<std::uint8_t>(nextBlock_ - 1) && !image_.empty()) {
        line_.send(ACK);
        return;
    }
    // From the first intact block on, stray bytes are skipped instead of being read as speed
    // bytes.
    state_ = State::Xmodem;
    if (number != nextBlock_ || !fitsRam(XMODEM_DATA)) {
        line_.send(NAK);
        return;
    }
    // On a fault neither the image nor the expected number moves, so the same block sent again is
    // taken as new.
    if (!answer(MessageKind::Block, ACK, NAK)) return;
    image_.insert(image_.end(), block.begin() + 3, block.end() - 1);
    ++nextBlock_;
}

// Counts the message for the fault rules and returns true only if it was answered normally;
// callers must change no state otherwise. A zero answer byte means nothing is sent. Fault actions
// without a case here act like no fault.
bool ClassicRomPersonality::answer(MessageKind kind, std::uint8_t normal, std::uint8_t refusal) {
    switch (settings_.faults.next(kind)) {
        case FaultAction::Mute: return false;
        case FaultAction::Dead: line_.goDead(); return false;
        case FaultAction::Refuse:
            if (refusal != 0) line_.send(refusal);
            return false;
        case FaultAction::Wrong: line_.send(0x45); return false;
        default: break;
    }
    if (normal != 0) line_.send(normal);
    return true;
}

bool ClassicRomPersonality::fitsRam(std::size_t more) {
    if (image_.size() + more <= line_.config().ramSize) return true;
    line_.trace("classic ROM: the program does not fit in RAM");
    return false;
}

void ClassicRomPersonality::startProgram(std::size_t granularity) {
    // Set first so that later input is discarded whether the program runs or the ROM halts.
    state_ = State::Done;
    std::string what = "downloader";
    std::size_t size = image_.size();
    bool downloader = true;
    // Without configured programs any image counts as the downloader.
    if (!settings_.programs.empty()) {
        const auto match = settings_.programs.match(image_, granularity, false);
        if (!match) {
            log("halted: " + settings_.programs.describeMismatch(image_, granularity));
            return;
        }
        downloader = match->program->kind == boot::ProgramKind::Downloader;
        what = (downloader ? "downloader " : "RAM application ") + match->program->name;
        // Reports the program's own size, since the image may be longer by the filling of its last
        // block.
        size = match->program->bytes.size();
    }
    log(what + " running (" + std::to_string(size) + " bytes)");
    if (downloader) line_.switchTo("classic-downloader");
}

void ClassicRomPersonality::log(const std::string& text) {
    line_.model().logCommand("boot: " + text);
    line_.trace("classic ROM: " + text);
}

namespace {

const PersonalityRegistration registration({
    "classic-rom",
    "the boot ROM of a classic module (--classic-cpu): wakes at 2400 bit/s on the boot frame (Hornbeam, "
    "Spruce; packets follow) or the speed byte (Linden; XMODEM follows), takes the program into RAM, checks it "
    "against --classic-downloader / --classic-ram-app and starts it: a downloader hands over to "
    "classic-downloader at 2400 bit/s (whose options apply), a RAM application is logged running. Logged "
    "\"boot: ...\"; each connection is a power-on",
    [](ModuleLine& line) { return std::make_unique<ClassicRomPersonality>(line); },
    {
        {"classic-cpu", "NAME", "hornbeam (1, default), linden (2) or spruce (3)"},
        {"classic-needs-ff", "", "a handset asleep: boot frames go unheard until an 0xFF arrives at 300 bit/s"},
        {"classic-downloader", "FILE",
         "a RAM downloader the ROM accepts (repeatable); with none given and no "
         "--classic-ram-app, any program is the downloader"},
        {"classic-ram-app", "FILE",
         "a user program the ROM accepts; it is logged running and the module "
         "stays silent. Any other program halts the ROM"},
    },
    [](const ModuleConfig& config, std::string& error) {
        // Parsed only to report bad options; the constructor reads them again and ignores the
        // error on the strength of this check.
        ClassicSettings settings;
        return readClassicSettings(config, settings, error);
    },
});

}  // namespace
}  // namespace ostrel::sim::classic
