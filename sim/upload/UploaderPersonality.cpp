#include "sim/upload/UploaderPersonality.h"

#include <cstdio>

#include "sim/core/PersonalityRegistry.h"

namespace ostrel::sim::upload {

using downloader::Bytes;
using downloader::Unit;
namespace answer = downloader::answer;
namespace command = downloader::command;

UploaderPersonality::UploaderPersonality(ModuleLine& line)
    : line_(line),
      settings_(downloader::checkedDownloaderSettings(line.config())),
      tx_(line),
      blockLine_(line),
      upload_(blockLine_),
      handshake_(line, input_, tx_, upload_, settings_.resyncAfter) {
    commands_ = std::make_unique<downloader::Commands>(line.model(), settings_);
}

// Also called by reset(), where setting the format again brings the UART back to the start rate
// after a rate change.
void UploaderPersonality::started() {
    line_.setUartFormat(LineFormat{settings_.baudRate, 8, parity::NONE, line_.model().programStopBits()});
    line_.setDsr(true);
    handshake_.restart();
}

void UploaderPersonality::received(const std::uint8_t* bytes, std::size_t count) {
    handshake_.heard(bytes, count);
    process();
    handshake_.schedule();
}

// Takes the host's bytes as far as the module can act on them: the answer to
// a frame or block in flight, or whole frames once nothing is left to send.
void UploaderPersonality::process() {
    while (!input_.empty()) {
        const bool frameInFlight = tx_.awaitingAnswer();
        // A block counts as in flight only while tx_ is idle, so with both outstanding the byte
        // goes to the frame first.
        const bool blockInFlight = tx_.idle() && upload_.awaitingAnswer();
        if (frameInFlight || blockInFlight) {
            const std::uint8_t b = input_.front();
            input_.pop_front();
            frameInFlight ? handshake_.frameAnswer(b) : answerBlock(b);
            continue;
        }
        // Frames that come while a reply or an upload is under way stay in input_ until a later
        // received() or timer() call finds both finished.
        if (!tx_.idle() || upload_.active()) return;
        auto unit = downloader::takeUnit(input_, false, 0);
        if (!unit) return;
        handleUnit(*unit);
        tx_.pump();
    }
}

void UploaderPersonality::answerBlock(std::uint8_t b) {
    // When a copy goes out, upload_ never sees the ACK and stays where it was. The host's answer
    // to the copy is what moves it on, since copy_ is empty by then and copyAfter returns false.
    if (!blockLine_.copyAfter(b)) upload_.answer(b);
}

void UploaderPersonality::handleUnit(const Unit& unit) {
    // Stray input is left out of the count, so it does not shift the frame numbers that fault
    // rules name.
    if (unit.kind == Unit::Kind::Stray) return;
    ++frames_;
    const bool isCommand = !unit.payload.empty() && unit.payload[0] == downloader::COMMAND_MARK;
    if (isCommand) ++commandFrames_;
    FaultSet& faults = line_.faults();
    auto hit = [&](const char* action) {
        // Both rules are asked before the results are joined, as a direct || would skip the second
        // after a hit. The third frame, if it is the second command, is tested as frame 3 and as
        // command 2.
        const bool byFrame = faults.hits(action, "frame", frames_);
        const bool byCommand = isCommand && faults.hits(action, "command", commandFrames_);
        return byFrame || byCommand;
    };
    if (hit("dead")) {
        line_.goDead();
        return;
    }
    if (hit("mute")) return;
    // The NAK goes straight to the line instead of through tx_, and the frame's content is not
    // acted on.
    if (!unit.checkOk || hit("nak")) {
        line_.send(answer::NAK);
        line_.setCts(false);
        return;
    }
    // This ACK answers the frame alone. An accepted hello therefore gets two ACKs, a refused one
    // an ACK and then a NAK.
    tx_.byte(answer::ACK);
    if (isCommand) {
        handleCommand(unit.payload);
    } else if (unit.payload.size() == downloader::HELLO_LENGTH) {
        line_.model().logCommand("hello " + toHex(unit.payload));
        tx_.byte(settings_.refuseHello ? answer::NAK : answer::ACK);
    } else {
        tx_.reply(downloader::Reply::refusal(downloader::ReplyPart::Kind::CantDo), settings_.busyInterval);
    }
}

// The uploader's own commands, and any that a --reply script gives it.
bool UploaderPersonality::carries(std::uint8_t code) const {
    switch (code) {
        case command::HWDETECT:
        case command::PORT_RATE:
        case command::UPLOAD:
        case command::RESET:
        case command::RESET_FWARE:
        case command::FINAL_RESET: return true;
        default: return settings_.replies.count(code) != 0;
    }
}

void UploaderPersonality::handleCommand(const Bytes& payload) {
    line_.trace("command " + toHex(payload));
    if (payload.size() >= 2 && !carries(payload[1])) {
        // Logged as the commands it runs are, then refused.
        char head[32];
        std::snprintf(head, sizeof head, "%02X %s ", payload[1], downloader::commandName(payload[1]));
        const Bytes arguments(payload.begin() + 2, payload.end());
        line_.model().logCommand(head + (arguments.empty() ? std::string("-") : toHex(arguments)));
        tx_.reply(downloader::Reply::refusal(downloader::ReplyPart::Kind::CantDo), settings_.busyInterval);
        return;
    }
    const downloader::CommandOutcome outcome = commands_->run(payload);
    tx_.reply(outcome.reply, settings_.busyInterval);
    if (outcome.rate) tx_.rateChange(*outcome.rate);
    if (outcome.reset) {
        tx_.action([this, final = outcome.finalReset] {
            reset();
            if (final) line_.finalReset();
        });
    }
    if (outcome.upload) {
        blockLine_.restart();
        upload_.arm(outcome.upload->address, outcome.upload->size, outcome.upload->blockSize);
    }
}

void UploaderPersonality::reset() {
    line_.model().logCommand("reset");
    const std::string& next = line_.config().afterReset;
    if (!next.empty()) {
        line_.switchTo(next);
        return;
    }
    // Without a personality to switch to, this one starts over in place; the new Commands object
    // drops whatever state the old one held.
    commands_ = std::make_unique<downloader::Commands>(line_.model(), settings_);
    started();
}

void UploaderPersonality::timer() {
    // The wake comes first because it may change what process() tests before it takes held-back
    // input.
    handshake_.wake();
    process();
    handshake_.schedule();
}

namespace {

const PersonalityRegistration registration({
    "uploader",
    "the RAM uploader, running at 115200 bit/s: the downloader's frames, version hello, HWDETECT variables, "
    "PORT_RATE and resets, and the upload command 0x60 (start, size): a region past the flash is refused with "
    "error 2, else the answer is the first block size (--upload-block) and, after the host's handshake, the "
    "region goes out in blocks 'R', header number, sum check pair, data, with size announcements 'T' + 32-bit "
    "size (0 at the end); 0x45 or a lost answer repeat a block under a new header number. Other commands are "
    "unavailable (0xDD). It takes the downloader's options --upload-block, --resync-after, --downloader-rate, "
    "--refuse-hello and --reply, the faults corrupt-tx, drop-tx, dead and repeat-tx counted in upload blocks, "
    "and dead, mute and nak counted in frames or commands",
    [](ModuleLine& line) { return std::make_unique<UploaderPersonality>(line); },
    {},
    [](const ModuleConfig& config, std::string& error) {
        // Filled only to check the options and get the error text; the constructor reads the
        // settings again for its own use.
        downloader::DownloaderSettings settings;
        return downloader::readDownloaderSettings(config, settings, error);
    },
});

}  // namespace
}  // namespace ostrel::sim::upload
