#include "sim/boot/BootRomPersonality.h"

#include <algorithm>
#include <iterator>

#include "sim/boot/BasebandProtocol.h"
#include "sim/boot/RomBlockProtocol.h"
#include "sim/boot/SumProtocol.h"
#include "sim/boot/UartModeProtocol.h"
#include "sim/boot/XmodemProtocol.h"
#include "sim/core/PersonalityRegistry.h"

namespace ostrel::sim::boot {

namespace {

// Quiet time after which an incomplete packet is dropped: shorter than the
// host's shortest wait for an answer.
constexpr Milliseconds QUIET{50};

// What runs once the ROM has handed over or given up: it hears nothing.
class SilentProtocol final : public BootProtocol {
public:
    // Emptying the input also keeps schedule() from arming the quiet timer, so discarded bytes are
    // not traced later as an incomplete packet.
    void received(std::deque<std::uint8_t>& input) override { input.clear(); }
};

const char* kindName(ProgramKind kind) {
    switch (kind) {
        case ProgramKind::Downloader: return "downloader";
        case ProgramKind::Uploader: return "uploader";
        case ProgramKind::RamApplication: return "RAM application";
    }
    return "";
}

}  // namespace

std::unique_ptr<BootProtocol> makeRomProtocol(BootRom& rom, int family) {
    switch (family) {
        case 1:
        case 8: return std::make_unique<RomBlockProtocol>(rom, RomVariant::Newer, Placement::External, 2400);
        case 7: return std::make_unique<RomBlockProtocol>(rom, RomVariant::Older, Placement::External, 2400);
        case 3: return std::make_unique<RomBlockProtocol>(rom, RomVariant::Birch, Placement::External, 4800);
        case 2: return std::make_unique<XmodemProtocol>(rom);
        case 4:
        case 5: return std::make_unique<BasebandProtocol>(rom, family);
        case 10: return std::make_unique<SumProtocol>(rom);
        case 11:
        case 12: return std::make_unique<UartModeProtocol>(rom);
        default: return std::make_unique<SilentProtocol>();
    }
}

// Sends nothing and leaves protocol_ null; powerOn() does the rest. If the family cannot be read,
// settings_.model stays null and powerOn() picks the silent protocol.
BootRomPersonality::BootRomPersonality(ModuleLine& line) : line_(line) {
    std::string ignored;  // checked at start-up
    readBootSettings(line.config(), settings_, ignored);
}

// Everything left from an earlier connection goes before the new protocol begins: timers,
// half-received packets, a waiting successor and the answer counts. With the counts back at zero,
// a fault such as refuse@block=2 hits the second block answer of each connection again.
void BootRomPersonality::powerOn() {
    ++generation_;
    pending_.clear();
    input_.clear();
    next_.reset();
    answers_ = {};
    line_.setDsr(true);
    line_.setCts(true);
    if (settings_.model == nullptr) {
        line_.trace("boot ROM: no --family given, the module stays silent");
        protocol_ = std::make_unique<SilentProtocol>();
    } else {
        protocol_ = makeRomProtocol(*this, settings_.model->family);
        protocol_->begin();
        // begin() may already have asked for a successor, which has to be in charge before the
        // first bytes arrive.
        takeOverNext();
    }
    schedule();
}

// The silent protocol gives later line events a valid target while nobody is connected. The answer
// counts stay as they are until powerOn() clears them.
void BootRomPersonality::disconnected() {
    ++generation_;
    pending_.clear();
    input_.clear();
    next_.reset();
    protocol_ = std::make_unique<SilentProtocol>();
    line_.cancelWake();
}

// Chunks need not match packets: if 4 bytes of a 10-byte packet arrive first, they stay in input_
// until the other 6 join them. Each chunk restarts the quiet time, so a slow but steady packet is
// not dropped.
void BootRomPersonality::received(const std::uint8_t* bytes, std::size_t count) {
    input_.insert(input_.end(), bytes, bytes + count);
    lastInput_ = line_.now();
    protocol_->received(input_);
    takeOverNext();
    schedule();
}

void BootRomPersonality::lineFormatChanged(const LineFormat&) {
    protocol_->lineFormatChanged();
    takeOverNext();
    schedule();
}

void BootRomPersonality::rtsSet(bool on) { protocol_->rtsSet(on); }

void BootRomPersonality::breakSet(bool on) {
    // The start of a break drops bytes not yet taken, before the protocol hears of the break, so
    // what follows is read from a packet boundary. The end of a break leaves the input alone.
    if (on) input_.clear();
    protocol_->breakSet(on);
}

// Runs the delayed actions that have come due, then drops a stale partial packet, then lets a
// successor take over. A handover requested by one action waits for the end of the loop, so other
// actions due at the same wake-up still run under the old protocol.
void BootRomPersonality::timer() {
    const TimePoint now = line_.now();
    const auto firstDue =
        std::stable_partition(pending_.begin(), pending_.end(), [&](const Pending& item) { return item.due > now; });
    // Due items are moved out of pending_ first, because an action may call after(), which appends
    // to pending_ and could invalidate iterators into it.
    std::vector<Pending> due(std::make_move_iterator(firstDue), std::make_move_iterator(pending_.end()));
    pending_.erase(firstDue, pending_.end());
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
    for (auto& item : due) {
        if (item.generation == generation_) item.action();
    }
    // With the last byte at 100 ms, a wake-up at 149 ms keeps the partial packet and one at 150 ms
    // drops it. The check follows the actions, so it sees the input as they left it.
    if (!input_.empty() && now - lastInput_ >= QUIET) {
        line_.trace("boot ROM: incomplete packet of " + std::to_string(input_.size()) + " bytes dropped");
        input_.clear();
    }
    takeOverNext();
    schedule();
}

// A loader or first stage that started takes the line, with what the host
// has already sent to it.
void BootRomPersonality::takeOverNext() {
    // A loop rather than a single step, since the new protocol's begin() or received() may name
    // yet another successor.
    while (next_) {
        // This destroys the old protocol, which is why it happens here and not inside
        // continueWith(): the old object's own method would still be running there.
        protocol_ = std::move(next_);
        // The number goes up before begin(), so that timers the new protocol sets there belong to
        // it, while those of the old one are removed below.
        ++generation_;
        std::erase_if(pending_, [this](const Pending& item) { return item.generation != generation_; });
        protocol_->begin();
        // Input the old protocol left untaken is passed on, as the host may have sent it along
        // with the end of the loaded stage.
        protocol_->received(input_);
    }
}

// The line has one wake-up, so it is set to the earliest of the pending actions and the end of the
// quiet time. With an action due at 180 ms and the last byte at 100 ms, it wakes at 150 ms. This
// must run again after any change to pending_, input_ or lastInput_.
void BootRomPersonality::schedule() {
    std::optional<TimePoint> next;
    for (const auto& item : pending_) {
        if (!next || item.due < *next) next = item.due;
    }
    if (!input_.empty() && (!next || lastInput_ + QUIET < *next)) next = lastInput_ + QUIET;
    if (next) {
        line_.wakeAt(*next);
    } else {
        line_.cancelWake();
    }
}

// The first matching fault in option order wins, so an earlier broad fault hides a later narrow
// one of the same kind. A ROM that never wakes overrides them all with a mute, held in a static so
// that the returned pointer stays valid.
const RomFault* BootRomPersonality::faultFor(AnswerKind kind, std::uint64_t index) const {
    static const RomFault silence{RomFault::Action::Mute};
    if (settings_.neverWakes) return &silence;
    for (const auto& fault : settings_.faults) {
        if (fault.kind == kind && fault.covers(index)) return &fault;
    }
    return nullptr;
}

bool BootRomPersonality::answer(AnswerKind kind, const Bytes& normal, const Bytes& refusal,
                                std::function<void()> then) {
    // Counted before the fault lookup, so the first answer has index 1, and answers lost to a
    // fault count too. With refuse@block=2+3, block answers 2, 3 and 4 are refused and the fifth
    // goes out.
    const std::uint64_t index = ++answers_[static_cast<std::size_t>(kind)];
    const RomFault* fault = faultFor(kind, index);
    // A late answer counts as given: the caller gets true at once, although the bytes and the
    // follow-up action come later.
    const bool answered = fault == nullptr || fault->action == RomFault::Action::Late;
    if (!answered && kind == AnswerKind::Wake) {
        // Logged, so that a test can count the host's wake-up tries.
        log("wake-up call " + std::to_string(index) + " not answered");
    }
    if (!answered) {
        line_.trace(fault->action == RomFault::Action::Mute ? "boot ROM: answer left out" : "boot ROM: refused");
        if (fault->action == RomFault::Action::Refuse && !refusal.empty()) line_.send(refusal);
        return false;
    }
    // The bytes and the follow-up are held by value, because a late answer runs after the caller's
    // arguments are gone. The answer is sent before the follow-up, so a speed change made there
    // does not come ahead of it.
    auto act = [this, normal, then = std::move(then)] {
        if (!normal.empty()) line_.send(normal);
        if (then) then();
    };
    if (fault != nullptr) {
        after(fault->delay, std::move(act));
    } else {
        act();
    }
    return true;
}

void BootRomPersonality::setUart(std::uint32_t baudRate, std::uint8_t parity, std::uint8_t stopBits) {
    line_.setUartFormat(LineFormat{baudRate, 8, parity, stopBits});
}

// The action carries the current generation, so it lapses if another protocol takes over or the
// connection ends before it is due.
void BootRomPersonality::after(Milliseconds delay, std::function<void()> action) {
    pending_.push_back({line_.now() + delay, generation_, std::move(action)});
    schedule();
}

std::uint32_t BootRomPersonality::ramSize(Placement placement) const {
    return placement == Placement::Internal ? settings_.internalRam : settings_.externalRam;
}

bool BootRomPersonality::patchable() const { return settings_.model->family == 11 || settings_.model->family == 12; }

bool BootRomPersonality::isExpectedProgram(const Bytes& image, std::size_t granularity) const {
    return settings_.expected.match(image, granularity, patchable()).has_value();
}

bool BootRomPersonality::isFirstStage(const Bytes& image, std::size_t granularity) const {
    return settings_.expected.isFirstStage(image, granularity, settings_.firstStageLength);
}

// Identifies the image, logs it and gives up the line. With no expected programs configured, any
// image passes as a downloader under a general name; otherwise an unknown image halts the ROM.
void BootRomPersonality::startProgram(const Bytes& image, std::size_t granularity, Placement placement) {
    ProgramKind kind = ProgramKind::Downloader;
    std::string name = "a program";
    std::size_t size = image.size();
    bool patched = false;
    if (!settings_.expected.empty()) {
        const auto match = settings_.expected.match(image, granularity, patchable());
        if (!match) {
            halt(settings_.expected.describeMismatch(image, granularity));
            return;
        }
        kind = match->program->kind;
        name = match->program->name;
        // The log gives the program's own size, without the padding the transfer added.
        size = match->program->bytes.size();
        patched = match->patched;
    }
    log(std::string(kindName(kind)) + " " + name + (patched ? " with a configuration block" : "") + " running in " +
        placementName(placement) + " (" + std::to_string(size) + " bytes)");
    // The silent protocol is queued in all cases, so the ROM stops listening. For a RAM
    // application that is the end of it, and no other personality takes the line.
    next_ = std::make_unique<SilentProtocol>();
    if (kind == ProgramKind::RamApplication) return;
    line_.model().setProgramStopBits(settings_.model->programStopBits);
    // An uploader image falls back to the downloader personality when no uploader personality is
    // registered.
    const bool uploader = kind == ProgramKind::Uploader && PersonalityRegistry::instance().find("uploader");
    line_.switchTo(uploader ? "uploader" : "downloader");
}

// Only queues the silent protocol, so the protocol that called this still finishes its current
// call.
void BootRomPersonality::halt(const std::string& why) {
    log("halted: " + why);
    next_ = std::make_unique<SilentProtocol>();
}

void BootRomPersonality::log(const std::string& text) {
    line_.model().logCommand("boot: " + text);
    line_.trace("boot ROM: " + text);
}

namespace {

const PersonalityRegistration registration({
    "boot-rom",
    "the boot ROM of a CPU family (--family): wakes, agrees the speed, takes the program the host installs "
    "into internal or external RAM, checks it against the programs expected and starts it: the downloader "
    "(or uploader) personality at 115200 bit/s, or a RAM application (logged \"boot: ...\" in the command "
    "log). Each connection is a power-on; use --after-reset boot-rom to boot again after the downloader's "
    "reset",
    [](ModuleLine& line) { return std::make_unique<BootRomPersonality>(line); },
    {
        {"family", "N",
         "CPU family of the module (1 plays the newer ROM, as 8): 1, 7, 8 \"(\" at 2400 bit/s, "
         "3 at 4800; 2 XMODEM; 4, 5 baseband loader; 10 sum-checked first stage; 11, 12 UART "
         "download mode. Required"},
        {"expect-downloader", "FILE", "the downloader the host must install; it starts the downloader personality"},
        {"expect-uploader", "FILE",
         "the uploader the host must install; it starts the uploader personality "
         "(the downloader when there is none)"},
        {"expect-ram-app", "FILE", "the user's RAM application the host may install; it is reported running"},
        {"builtins", "ARCHIVE", "expect the family's downloader and uploader members of this builtin archive"},
        {"expect-first-stage", "FILE",
         "the first stage or loader the host must send (families 2, 10, 11, 12); "
         "default: any of the standard length"},
        {"first-stage-length", "BYTES",
         "length of the first stage or loader (defaults 1440, 1824, 31844, "
         "30932); 0 lets the UART download mode start without one"},
        {"internal-ram", "BYTES",
         "internal RAM size, where first stages and internal programs go; loads beyond "
         "it are refused (default by family: " +
             ramDefaults(Placement::Internal) + ")"},
        {"external-ram", "BYTES", "external RAM size (default by family: " + ramDefaults(Placement::External) + ")"},
        {"udm-batch", "WORDS", "words the UART download mode asks for at a time (default 256)"},
        {"udm-info", "N", "value of the UART download mode's GETINFO reply (default 1)"},
        {"rom-fault", "ACTION@KIND[=N[+K|+*]]",
         "answers of the ROM that go wrong, counted per connection from 1 (all when =N is left out). KIND: "
         "wake (wake-up answers), rate (speed answers), block (answers to blocks and packets of a program or "
         "first stage). ACTION: late:MS (answer MS ms late), refuse (answer with the protocol's refusal: NAK, "
         "or nothing to a wake-up call), mute (no answer; the ROM ignores what it got). Wake-up calls left "
         "without answer are logged \"boot: wake-up call N not answered\". Repeatable. Example: "
         "--rom-fault refuse@block=2+3"},
        {"rom-never-wakes", "",
         "the ROM never answers anything (nor announces itself); each wake-up call it "
         "hears is logged \"boot: wake-up call N not answered\""},
    },
    [](const ModuleConfig& config, std::string& error) {
        BootSettings settings;
        return readBootSettings(config, settings, error);
    },
});

}  // namespace
}  // namespace ostrel::sim::boot
