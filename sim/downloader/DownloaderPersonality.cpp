/*
 * Plays the module's side of the downloader protocol. Host bytes gather in input_, process() cuts
 * them into units once nothing is left to send, and handleUnit() applies the configured faults
 * before passing a unit to the size, data or frame handler. Answers are mostly queued in the
 * transmitter, so a rate change or reset queued after a reply takes its turn behind it. The mode
 * moves from Commands to Stream when a command opens a stream, to Closing at the end-of-stream
 * size, and back with the closing frame or a new command.
 */
#include "sim/downloader/DownloaderPersonality.h"

#include "sim/core/PersonalityRegistry.h"

namespace ostrel::sim::downloader {

// The handshake keeps references to input_, tx_ and upload_, so these must stay declared before it
// in the class. Commands sits behind a pointer because it holds references and cannot be assigned
// anew; reset() replaces the whole object.
DownloaderPersonality::DownloaderPersonality(ModuleLine& line)
    : line_(line),
      settings_(checkedDownloaderSettings(line.config())),
      stream_(line.model()),
      tx_(line),
      upload_(line),
      handshake_(line, input_, tx_, upload_, settings_.resyncAfter) {
    commands_ = std::make_unique<Commands>(line.model(), settings_);
}

void DownloaderPersonality::started() {
    line_.setUartFormat(LineFormat{settings_.baudRate, 8, parity::NONE, line_.model().programStopBits()});
    line_.setDsr(true);
    setMode(Mode::Commands);
    handshake_.restart();
}

// The UART format and DSR are left as started() set them; only the mode and the link state begin
// again.
void DownloaderPersonality::connected() {
    setMode(Mode::Commands);
    handshake_.restart();
}

void DownloaderPersonality::disconnected() { handshake_.restart(); }

// Scheduling comes last because process() may queue items or change what the module waits for, and
// the wake-up time depends on both.
void DownloaderPersonality::received(const std::uint8_t* bytes, std::size_t count) {
    handshake_.heard(bytes, count);
    process();
    handshake_.schedule();
}

// Takes the host's bytes as far as the module can act on them: the answer
// to a frame in flight, or whole units once nothing is left to send.
void DownloaderPersonality::process() {
    for (;;) {
        // While a frame is in flight, the next host byte is taken as its answer whatever its
        // value. A byte that is neither ACK nor NAK is dropped, and the wait goes on.
        if (tx_.awaitingAnswer()) {
            if (input_.empty()) return;
            handshake_.frameAnswer(input_.front());
            input_.pop_front();
            continue;
        }
        // Items that are not due yet hold back the host's next unit. Its bytes stay in input_
        // until timer() calls process() again.
        if (!tx_.idle()) return;
        if (upload_.active()) {
            // During an upload the host only answers blocks.
            if (input_.empty() || !upload_.awaitingAnswer()) return;
            upload_.answer(input_.front());
            input_.pop_front();
            continue;
        }
        // The mode and the current frame size decide how the bytes are cut. Without a complete
        // unit the loop ends, and the bytes wait for more.
        auto unit = takeUnit(input_, mode_ == Mode::Stream, stream_.frameSize());
        if (!unit) return;
        handleUnit(*unit);
        tx_.pump();
    }
}

void DownloaderPersonality::handleUnit(const Unit& unit) {
    if (unit.kind == Unit::Kind::Stray) return;
    // Units are counted before the faults are looked at, so dropped and refused ones use up a
    // number and a repeat from the host gets a new one. Stray input gets none.
    ++frames_;
    const char* specific = nullptr;
    std::uint64_t index = 0;
    if (unit.kind == Unit::Kind::Size) {
        specific = "size";
        index = ++sizeMessages_;
    } else if (unit.kind == Unit::Kind::Data) {
        specific = "data";
        index = ++dataFrames_;
    } else if (!unit.payload.empty() && unit.payload[0] == COMMAND_MARK) {
        specific = "command";
        index = ++commandFrames_;
    }
    FaultSet& faults = line_.faults();
    // A fault can name the overall unit number or the number within its kind. If the third unit is
    // the first data frame, both "frame" 3 and "data" 1 point at it. Both are asked each time,
    // even when the first one matches.
    auto hit = [&](const char* action) {
        const bool byFrame = faults.hits(action, "frame", frames_);
        const bool bySpecific = specific != nullptr && faults.hits(action, specific, index);
        return byFrame || bySpecific;
    };
    if (hit("dead")) {
        line_.goDead();
        return;
    }
    // Two flips leave CTS where it was, and the unit is then handled as usual.
    if (hit("cts-glitch")) {
        line_.setCts(!line_.cts());
        line_.setCts(!line_.cts());
    }
    if (hit("drop-rx") || hit("mute")) {
        line_.trace("unit " + std::to_string(frames_) + " left unanswered");
        return;
    }
    // Asked outside the condition below, so this fault is consulted even when the unit's own check
    // has failed.
    const bool corrupt = hit("corrupt-rx");
    if (!unit.checkOk || corrupt || hit("nak")) {
        line_.trace("unit " + std::to_string(frames_) + " refused with NAK");
        // A refused size message is simply sent again; anything else after
        // the host's handshake.
        line_.send(answer::NAK);
        if (unit.kind != Unit::Kind::Size) line_.setCts(false);
        return;
    }
    // Sends an error answer to a sound unit of whatever kind and lowers CTS, without running its
    // handler.
    if (hit("wrong-answer")) {
        line_.send(answer::ERROR);
        line_.setCts(false);
        return;
    }
    if ((unit.kind == Unit::Kind::Size || unit.kind == Unit::Kind::Data) && hit("refuse")) {
        refuse();
        return;
    }
    switch (unit.kind) {
        case Unit::Kind::Size: handleSize(unit.size); break;
        case Unit::Kind::Data: handleData(unit); break;
        default:
            // The ACK is queued before the handler runs, so it precedes the reply that the handler
            // queues.
            tx_.byte(answer::ACK);
            handleFrame(unit.payload);
            break;
    }
}

// An answer the host does not expect: it resynchronises and tries again.
void DownloaderPersonality::refuse() {
    line_.send(answer::ACK);
    line_.setCts(false);
}

void DownloaderPersonality::handleFrame(const Bytes& payload) {
    if (!payload.empty() && payload[0] == COMMAND_MARK) {
        handleCommand(payload);
    } else if (mode_ == Mode::Closing || payload.empty() || payload.size() == 4) {
        // closeStream() must run before the mode changes, because the mode tells it whether a
        // stream has just ended. An empty or four-byte frame in another mode goes the same way,
        // but counts as not streamed.
        tx_.reply(commands_->closeStream(payload, stream_, mode_ == Mode::Closing), settings_.busyInterval);
        setMode(Mode::Commands);
    } else if (payload.size() == HELLO_LENGTH) {
        // The host's version and time: accepted.
        line_.model().logCommand("hello " + toHex(payload));
        // The second answer byte to this frame: handleUnit() has already queued the ACK for its
        // reception.
        tx_.byte(settings_.refuseHello ? answer::NAK : answer::ACK);
    } else {
        tx_.reply(Reply::refusal(ReplyPart::Kind::CantDo), settings_.busyInterval);
    }
}

void DownloaderPersonality::handleCommand(const Bytes& payload) {
    // A command ends stream or closing mode at once, even if the stream was never closed. Only a
    // new stream in the outcome sets Stream mode again.
    setMode(Mode::Commands);
    CommandOutcome outcome = commands_->run(payload);
    line_.trace("command " + toHex(payload));
    // The reply has to be queued before the rate change and the reset, so that it goes out in full
    // at the old rate and before the module restarts.
    tx_.reply(outcome.reply, settings_.busyInterval);
    if (outcome.stream) {
        stream_.begin(*outcome.stream);
        setMode(Mode::Stream);
    }
    if (outcome.rate) tx_.rateChange(*outcome.rate);
    if (outcome.reset) {
        // The final flag is copied into the action because the outcome is a local that is gone
        // when the action runs.
        tx_.action([this, final = outcome.finalReset] {
            reset();
            if (final) line_.finalReset();
        });
    }
    // Only prepares the region; the host's handshake starts the blocks.
    if (outcome.upload) upload_.arm(outcome.upload->address, outcome.upload->size, outcome.upload->blockSize);
}

void DownloaderPersonality::handleSize(std::uint16_t size) {
    if (size == END_OF_STREAM) {
        tx_.bytes({answer::ACCEPTED, answer::COMPLETE});
        // From here the next frame that is not a command closes the stream, whatever its length.
        setMode(Mode::Closing);
    } else if (size == 0 || size > MAX_DATA_LENGTH) {
        // The earlier frame size stays in force, since the bad one is not stored.
        tx_.byte(answer::FAILED);
        line_.setCts(false);
    } else {
        stream_.setFrameSize(size);
        tx_.byte(answer::ACCEPTED);
    }
}

void DownloaderPersonality::handleData(const Unit& unit) {
    const std::uint8_t expected = stream_.nextSequence();
    tx_.byte(answer::ACCEPTED);
    // Sequence numbers are eight bits and wrap: when 0 is expected, the cast turns -1 into 255, so
    // frame 255 is the repeat. A repeat is confirmed but not stored, or its bytes would stand
    // twice in the image. Before any data has arrived there is nothing to repeat, hence the second
    // test.
    if (unit.sequence == static_cast<std::uint8_t>(expected - 1) && stream_.received() > 0) {
        tx_.byte(answer::COMPLETE);  // a repeat of a frame already stored
        return;
    }
    if (unit.sequence != expected) {
        tx_.byte(answer::FAILED);
        return;
    }
    // The "still working" answers are queued between ACCEPTED and the result, although the store
    // itself happens right away below.
    tx_.busy(settings_.busyAnswers, settings_.busyInterval);
    FaultSet& faults = line_.faults();
    // dataFrames_ counts data units as they arrive, repeats included, so the fault's number is not
    // the frame's sequence number. A hit skips the store.
    if (faults.hits("store-fail", "data", dataFrames_)) {
        tx_.byte(answer::ERROR);
    } else if (faults.hits("store-corrupt", "data", dataFrames_)) {
        tx_.byte(answer::FAILED);
    } else if (faults.hits("store-full", "data", dataFrames_)) {
        tx_.byte(answer::FULL);
    } else {
        tx_.byte(stream_.store(unit.payload) ? answer::COMPLETE : answer::FULL);
    }
}

// Mode changes go through here so that the line's streaming flag stays in step with the mode.
void DownloaderPersonality::setMode(Mode mode) {
    mode_ = mode;
    line_.streaming(mode == Mode::Stream);
}

void DownloaderPersonality::reset() {
    line_.model().logCommand("reset");
    const std::string& next = line_.config().afterReset;
    if (!next.empty()) {
        line_.switchTo(next);
        return;
    }
    // A new Commands forgets run counts, the variable position, loaded plugins and kept check
    // values. The model belongs to the line and keeps its contents, and the unit counters go on.
    // started() then returns the line to the configured starting rate.
    commands_ = std::make_unique<Commands>(line_.model(), settings_);
    started();
}

// wake() may send the last queued item, which lets process() take host bytes that had to wait. The
// next wake-up is worked out from the state after both.
void DownloaderPersonality::timer() {
    handshake_.wake();
    process();
    handshake_.schedule();
}

namespace {

const PersonalityRegistration registration({
    "downloader",
    "the RAM downloader, running at 115200 bit/s: frames with ACK/NAK and CTS resynchronisation, "
    "commands with replies, streams into flash, extension media or RAM (plugins), HWDETECT variables, "
    "EEPROM_PRG parameters, PORT_RATE, resets; it also plays the RAM uploader (command 0x60 and its blocks)",
    [](ModuleLine& line) { return std::make_unique<DownloaderPersonality>(line); },
    {
        {"slow-flash", "N[:MS]",
         "answer \"still working\" (0xD8) N times, MS apart (default 10), before storing "
         "each data frame and during erase steps"},
        {"reply", "CODE[#K]=SCRIPT",
         "replace what the module does for command CODE (0x00: plugin calls), every time or only the K-th "
         "time, by a reply SCRIPT: comma-separated items premsg:TEXT (message before the acceptance), "
         "error:N, fail, full, cantdo (refusals), count:N (step count sent), plain[:MS] (plain step with "
         "its time estimate), busy:N and note:TEXT (inside the last plain step), data:HEX, text:TEXT, "
         "int:N (data steps), msg:TEXT (message step), steperror:N, stepfail, complete (0x55), raw:HEX "
         "(bytes as they are). Example: "
         "--reply 0x21=plain,msg:checking,plain:200"},
        {"resync-after", "MS", "quiet time after which the module lowers CTS for a handshake (default 30)"},
        {"downloader-rate", "BAUD", "the rate the downloader starts at (default 115200)"},
        {"upload-block", "BYTES", "first block size the upload command 0x60 answers (default 4096, at most 8192)"},
        {"refuse-hello", "", "answer the host's version hello with NAK instead of ACK"},
        {"echo-checks", "",
         "GET_FWCKSUM answers the check value the host sent with the region's image, "
         "whatever the flash holds: a module whose check proves nothing (by default it answers "
         "the CRC-32 of the flash bytes, so files carry the CRC-32 of their image)"},
        {"computed-checks", "",
         "GET_FWCKSUM answers the CRC-32 of the flash bytes: the default, accepted for "
         "older scripts"},
    },
    [](const ModuleConfig& config, std::string& error) {
        // These settings are thrown away; only the verdict and the error text leave this check.
        // The constructor reads the configuration again for its own copy.
        DownloaderSettings settings;
        return readDownloaderSettings(config, settings, error);
    },
});

}  // namespace
}  // namespace ostrel::sim::downloader
