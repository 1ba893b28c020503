#include "sim/classic/ClassicDownloaderPersonality.h"

#include <algorithm>
#include <cstdio>

#include "sim/classic/Checks.h"
#include "sim/classic/ClassicRates.h"
#include "sim/classic/CustomizationArea.h"
#include "sim/classic/UploadFrames.h"
#include "sim/core/Hex.h"
#include "sim/core/PersonalityRegistry.h"

namespace ostrel::sim::classic {

namespace {

constexpr std::uint8_t ACK = 0x06;
constexpr std::uint8_t NAK = 0x15;
constexpr std::uint8_t WRONG = 0x45;
constexpr std::uint8_t HANDSHAKE_CALL = 0x5A;
constexpr std::uint8_t HANDSHAKE_ANSWER = 0xA5;
constexpr std::uint8_t ERASE_REQUEST = 0xE0;
constexpr std::uint8_t ERASE_STARTED = 0xE9;
constexpr std::uint8_t ERASE_END = 0xEF;
constexpr std::uint8_t FRAME_LENGTH = 0x54;
constexpr std::uint8_t DATA_FRAME = 0x52;
constexpr std::uint8_t DATA_STORED = 0xD0;
constexpr std::uint8_t INFLATE_ERROR = 0xD4;
constexpr std::uint8_t PROGRAM_FAILURE = 0xD5;
constexpr std::uint8_t END_OF_DOWNLOAD_ANSWER = 0xAB;
constexpr std::uint8_t CHECKSUM_WRONG = 0x17;
constexpr std::uint8_t EEPROM_PARAMETER = 0x0E;
constexpr std::uint8_t EEPROM_END = 0x1F;
constexpr std::uint8_t BLOCK_ACCEPTED = 0xC1;
constexpr std::uint8_t BLOCK_REFUSED = 0xC9;
constexpr std::uint8_t CUSTOMIZATION_END = 0xCF;
constexpr std::uint8_t UPLOAD_ENTER = 0xAF;
constexpr std::uint8_t UPLOAD_REQUEST = 0xAA;
constexpr std::uint8_t TERMINATE = 0x1C;
constexpr std::uint8_t TERMINATED = 0x1A;
constexpr std::uint32_t NOTHING_LEFT = 0xEFEFEFEF;
// 0x54 0x5A 0xA5 0xAB: a frame length message of 0x5AA5 bytes by its
// shape, the end of download by its value.
constexpr std::size_t END_OF_DOWNLOAD_LENGTH = 0x5AA5;
constexpr std::size_t TRAILER_LENGTH = 28;

bool isCustomizationKind(std::uint8_t byte) { return byte == 0xC0 || byte == 0xCC || byte == 0xCB; }

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

ClassicDownloaderPersonality::ClassicDownloaderPersonality(ModuleLine& line) : line_(line) {
    std::string ignored;  // checked at start-up
    readClassicSettings(line.config(), settings_, ignored);
}

void ClassicDownloaderPersonality::reset() {
    line_.setUartFormat(LineFormat{WAKE_RATE, 8, parity::NONE, stopsize::ONE});
    line_.setDsr(true);
    line_.setCts(true);
}

void ClassicDownloaderPersonality::log(const std::string& text) {
    line_.model().logCommand(text);
    line_.trace("classic downloader: " + text);
}

bool ClassicDownloaderPersonality::answered(MessageKind kind, const Bytes& refusal) {
    switch (settings_.faults.next(kind)) {
        case FaultAction::Mute: return false;
        case FaultAction::Dead: line_.goDead(); return false;
        case FaultAction::Refuse: line_.send(refusal); return false;
        case FaultAction::Wrong: line_.send(WRONG); return false;
        default: return true;
    }
}

void ClassicDownloaderPersonality::received(const std::uint8_t* bytes, std::size_t count) {
    input_.insert(input_.end(), bytes, bytes + count);
    process();
}

void ClassicDownloaderPersonality::process() {
    // A true from step() has to mean that a byte was taken or the phase changed, otherwise this
    // loop would not end.
    while (!input_.empty() && step()) {
    }
}

std::optional<Bytes> ClassicDownloaderPersonality::take(std::size_t count) {
    // All or nothing: a short input stays untouched, so the handler can start over from the first
    // byte when more arrives.
    if (input_.size() < count) return std::nullopt;
    Bytes bytes(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(count));
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(count));
    return bytes;
}

// The host's resynchronisation: RTS up drops what was half received.
void ClassicDownloaderPersonality::rtsSet(bool on) {
    if (phase_ == Phase::Stopped) return;
    if (on) {
        // Only the cut message and a pending handshake are dropped. The phase, the job and the
        // writer survive, so the host can send the message again.
        input_.clear();
        awaitingHandshakeAck_ = false;
        // CTS goes opposite to RTS here: down while RTS is up, and up again when it falls.
        line_.setCts(false);
    } else {
        line_.setCts(true);
    }
}

// One message from the front of the input; false when it is incomplete.
bool ClassicDownloaderPersonality::step() {
    const std::uint8_t first = input_.front();
    if (phase_ == Phase::Stopped) {
        input_.clear();
        return false;
    }
    if (awaitingHandshakeAck_) {
        input_.pop_front();
        handshakeAnswer(first);
        return true;
    }
    switch (phase_) {
        case Phase::Checksum: return checksum();
        case Phase::EraseAck:
            if (first == ACK || first == ERASE_END) {
                input_.pop_front();
                eraseAck(first);
                return true;
            }
            phase_ = Phase::Commands;
            return true;
        default: break;
    }
    if (first == HANDSHAKE_CALL) {
        input_.pop_front();
        handshake();
        return true;
    }
    if (phase_ == Phase::RateCode) {
        input_.pop_front();
        rateCode(first);
        return true;
    }
    if (phase_ == Phase::StartFrame) return startFrame();
    return command();
}

bool ClassicDownloaderPersonality::command() {
    const std::uint8_t first = input_.front();
    if (first == ERASE_REQUEST) {
        input_.pop_front();
        eraseRequest();
        return true;
    }
    // The handlers called from here to the upload request take their own bytes and return false
    // while the message is incomplete.
    if (first == FRAME_LENGTH) return frameLengthOrEnd();
    if (first == DATA_FRAME) return dataFrame();
    if (first == EEPROM_PARAMETER) return eepromParameter();
    if (isCustomizationKind(first)) return customizationBegin();
    if (first == CUSTOMIZATION_END) return customizationEnd();
    if (first == UPLOAD_ENTER) return uploadEnter();
    if (first == UPLOAD_REQUEST) return uploadRequest();
    // What remains are messages of one byte. It is taken before it is known, so a stray byte
    // cannot block the queue.
    input_.pop_front();
    if (first == EEPROM_END) {
        eepromEnd();
    } else if (first == TERMINATE) {
        terminate();
    } else if (first == ERASE_END) {
        if (!erased_) log("erase: nothing");
    } else if (!(uploading_ && (first == ACK || first == NAK))) {
        line_.trace("classic downloader: byte " + toHex({first}) + " ignored");
    }
    return true;
}

// 0x5A → 0xA5; then the host's 0x06 → 0x06 (0x15 or anything else: the
// host tries again).
void ClassicDownloaderPersonality::handshake() {
    if (!answered(MessageKind::Handshake, {NAK})) return;
    line_.send(HANDSHAKE_ANSWER);
    // Set only once the answer is out, so a muted call leaves the next byte to be read normally.
    awaitingHandshakeAck_ = true;
}

void ClassicDownloaderPersonality::handshakeAnswer(std::uint8_t byte) {
    awaitingHandshakeAck_ = false;
    // A second call in place of the acknowledgement starts over: 0x5A 0x5A 0x06 is answered 0xA5
    // 0xA5 0x06.
    if (byte == HANDSHAKE_CALL) {
        handshake();
        return;
    }
    if (byte != ACK) return;
    line_.send(ACK);
    // The version bytes and the move to RateCode come once. A later handshake ends with the ACK
    // and leaves a running job in its phase.
    if (versionSent_) return;
    versionSent_ = true;
    line_.send(Bytes(settings_.version.begin(), settings_.version.end()));
    log("connected, version " + toHex(Bytes(settings_.version.begin(), settings_.version.end())));
    phase_ = Phase::RateCode;
}

// The code's answer goes at the old speed; the downloader then switches.
void ClassicDownloaderPersonality::rateCode(std::uint8_t code) {
    const auto rate = rateOfCode(code);
    if (!answered(MessageKind::Rate, {NAK})) return;
    // The phase stays RateCode, so the host can try another code at the same speed.
    if (!rate) {
        log("rate: unknown code " + toHex({code}));
        line_.send(NAK);
        return;
    }
    line_.send(ACK);
    line_.setUartFormat(LineFormat{*rate, 8, parity::NONE, stopsize::ONE});
    log("rate " + std::to_string(*rate) + " bit/s");
    phase_ = Phase::StartFrame;
}

// Length byte, then the frame.
bool ClassicDownloaderPersonality::startFrame() {
    const std::size_t length = input_.front();
    // The length does not count its own byte: 0x10 waits for 17 bytes.
    if (input_.size() < length + 1) return false;
    const Bytes frame = *take(length + 1);
    if (!answered(MessageKind::Start, {NAK})) return true;
    std::string why;
    auto start = parseStartFrame(Bytes(frame.begin() + 1, frame.end()), why);
    // A refused frame leaves the phase at StartFrame, and the host can send a corrected one.
    if (!start) {
        log("start frame refused: " + why);
        line_.send(NAK);
        return true;
    }
    start_ = std::move(start);
    phase_ = Phase::Commands;
    log(start_->describe());
    line_.send(ACK);
    // Sent without a request, directly after the ACK.
    flashDetection();
    return true;
}

// Known-flash byte, name length, name, size in units of 256 KB.
void ClassicDownloaderPersonality::flashDetection() {
    if (settings_.unknownFlash) {
        line_.send(Bytes{0, 0, 0});
        return;
    }
    const std::string& name = line_.config().flashName;
    // Cut to 255 characters because the length travels in one byte.
    const std::size_t length = std::min<std::size_t>(name.size(), 255);
    Bytes answer{1, static_cast<std::uint8_t>(length)};
    answer.insert(answer.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
    // A flash of 4 MB gives 16.
    answer.push_back(static_cast<std::uint8_t>(line_.config().flashSize / FLASH_UNIT));
    line_.send(answer);
}

// 0xE0 → 0xE9, step count, 0x00; after the host's 0x06 one report per step
// (0xE0, address, 0x00) and 0xEF once the step is erased.
void ClassicDownloaderPersonality::eraseRequest() {
    // The plan below is made from the start frame and cannot do without it.
    if (!start_) {
        line_.send(NAK);
        return;
    }
    // Faults are handled here rather than by answered(), because Wrong has to spoil the first
    // address report and not this reply.
    const FaultAction fault = settings_.faults.next(MessageKind::Erase);
    if (fault == FaultAction::Mute) return;
    if (fault == FaultAction::Dead) return line_.goDead();
    if (fault == FaultAction::Refuse) return line_.send(NAK);
    wrongEraseReport_ = fault == FaultAction::Wrong;
    eraseSteps_ = planErase(*start_, settings_, static_cast<std::uint32_t>(line_.model().flash().size()));
    // A repeated request plans afresh and begins with the first step.
    eraseNext_ = 0;
    log("erase: " + std::to_string(eraseSteps_.size()) + " steps");
    line_.send(Bytes{ERASE_STARTED, static_cast<std::uint8_t>(eraseSteps_.size()), 0x00});
    // Nothing is erased before the host has acknowledged the step count.
    phase_ = Phase::EraseAck;
}

void ClassicDownloaderPersonality::eraseAck(std::uint8_t byte) {
    // Either byte ends the wait: ACK starts the first step, while 0xEF leaves the flash as it is.
    phase_ = Phase::Commands;
    if (byte == ACK) eraseNextStep();
}

// Forms a loop with timer(): this method erases one step and reports its address, then timer()
// sends 0xEF after eraseTime and calls it for the next. Three steps give three reports, each
// closed by its own 0xEF. An empty plan sends nothing.
void ClassicDownloaderPersonality::eraseNextStep() {
    if (eraseNext_ >= eraseSteps_.size()) return;
    const EraseStep& step = eraseSteps_[eraseNext_];
    for (std::uint32_t sector : step.sectors) line_.model().eraseFlash(sector, settings_.sectorSize);
    erased_ = true;
    // The wrong byte replaces the head of one report only, as the flag is cleared right after.
    Bytes report{wrongEraseReport_ ? WRONG : ERASE_REQUEST};
    wrongEraseReport_ = false;
    appendLittle32(report, step.address);
    report.push_back(0x00);
    line_.send(report);
    log("erase " + hex32(step.address));
    eraseReportPending_ = true;
    line_.wakeAt(line_.now() + settings_.eraseTime);
}

void ClassicDownloaderPersonality::timer() {
    // Lets a wake-up pass when no erase step is waiting for its end.
    if (!eraseReportPending_) return;
    // Cleared before eraseNextStep(), which sets it again for the following step; the other way
    // round, that step would never be closed.
    eraseReportPending_ = false;
    line_.send(ERASE_END);
    ++eraseNext_;
    eraseNextStep();
}

bool ClassicDownloaderPersonality::frameLengthOrEnd() {
    const auto message = take(4);
    if (!message) return false;
    // The end of download passes the same check as a true length, since 0x54 ^ 0x5A ^ 0xA5 is
    // 0xAB.
    if ((*message)[3] != xorOf(message->data(), 3)) {
        line_.send(NAK);
        return true;
    }
    if (((std::size_t{(*message)[1]} << 8) | (*message)[2]) == END_OF_DOWNLOAD_LENGTH) {
        endOfDownload();
    } else {
        frameLength(*message);
    }
    return true;
}

// 0x54, length − 2 (the data bytes, high byte first), XOR → 0xDA.
void ClassicDownloaderPersonality::frameLength(const Bytes& message) {
    if (!answered(MessageKind::Size, {NAK})) return;
    // Holds for all data frames until another length comes: 0x08 0x00 announces 2048 data bytes in
    // each.
    frameLength_ = (std::size_t{message[1]} << 8) | message[2];
    line_.send(0xDA);
}

// 0x52, the data, XOR of all → 0xD0 stored, 0xD5 programming failure,
// 0xD4 inflate error; a wrong check byte gets 0x15.
bool ClassicDownloaderPersonality::dataFrame() {
    if (!frameLength_) {
        input_.pop_front();
        line_.trace("classic downloader: data frame before any frame length");
        line_.send(NAK);
        return true;
    }
    const auto frame = take(*frameLength_ + 2);
    if (!frame) return false;
    if (xorOf(frame->data(), frame->size()) != 0) {
        line_.send(NAK);
        return true;
    }
    const FaultAction fault = settings_.faults.next(MessageKind::Data);
    if (fault == FaultAction::Inflate) {
        line_.send(INFLATE_ERROR);
        return true;
    }
    if (fault != FaultAction::None) {
        if (fault == FaultAction::Dead) line_.goDead();
        if (fault == FaultAction::Refuse) line_.send(PROGRAM_FAILURE);
        if (fault == FaultAction::Wrong) line_.send(WRONG);
        return true;
    }
    if (!writer_) writer_ = nextWriter();
    if (!writer_) {
        line_.send(PROGRAM_FAILURE);
        return true;
    }
    switch (writer_->write(Bytes(frame->begin() + 1, frame->end() - 1))) {
        case ProgramWriter::Result::Stored: line_.send(DATA_STORED); break;
        case ProgramWriter::Result::InflateError: line_.send(INFLATE_ERROR); break;
        case ProgramWriter::Result::ProgramFailure:
            log("programming failure at " + hex32(writer_->address() + writer_->programmed()));
            line_.send(PROGRAM_FAILURE);
            break;
    }
    return true;
}

// The destination of the data that now begins: the customization block
// just placed, the RAM, or the next announced binary.
std::unique_ptr<ProgramWriter> ClassicDownloaderPersonality::nextWriter() {
    Bytes& flash = line_.model().flash();
    // A placed block goes before the announced binaries, which stay in line until it is done.
    if (block_) return std::make_unique<ProgramWriter>(flash, block_->address, false, 0, false);
    // binariesDone_ is the index of the next slot; finishBinary() moves it on.
    if (!start_ || binariesDone_ >= start_->slots.size()) {
        log("data without a destination");
        return nullptr;
    }
    const BinarySlot& slot = start_->slots[binariesDone_];
    // A job for external RAM writes into ram_ and leaves the flash alone.
    if (start_->has(operation::EXTERNAL_RAM)) {
        return std::make_unique<ProgramWriter>(ram_, slot.address, true, line_.config().ramSize, false);
    }
    return std::make_unique<ProgramWriter>(flash, slot.address, false, 0, start_->has(operation::MULTI));
}

// 0x54 0x5A 0xA5 0xAB → 0xAB. A repeat (the answer was lost) is answered
// again.
void ClassicDownloaderPersonality::endOfDownload() {
    if (!answered(MessageKind::Eod, {NAK})) return;
    line_.send(END_OF_DOWNLOAD_ANSWER);
    // With neither a block nor a writer, the message is a repeat and the answer above is enough.
    if (block_) {
        // A block that received no data has no writer, which counts as 0 bytes.
        log("customization block done: " + std::to_string(writer_ ? writer_->received() : 0) + " bytes");
        // With both cleared, the next data frame goes to the announced binaries again.
        block_.reset();
        writer_.reset();
    } else if (writer_) {
        finishBinary();
    }
}

void ClassicDownloaderPersonality::finishBinary() {
    // The slot exists: a writer without a block comes from nextWriter(), which has checked start_
    // and the index. The slot is picked by the old index, and the log then counts from 1.
    const BinarySlot& slot = start_->slots[binariesDone_++];
    std::string line = "binary " + std::to_string(binariesDone_) + ": " + std::to_string(writer_->received()) +
                       " bytes at " + hex32(writer_->address());
    if (writer_->compressed()) line += ", inflated to " + std::to_string(writer_->programmed());
    log(line + " (announced " + std::to_string(slot.size) + ")");
    if (start_->has(operation::EXTERNAL_RAM)) {
        log("program running in external RAM");
        // The loaded program has taken over, so later input is thrown away.
        phase_ = Phase::Stopped;
    } else if (start_->expectsChecksum()) {
        const Bytes& last = writer_->lastFrame();
        // A last frame shorter than the trailer is passed over without a log line.
        if (last.size() >= TRAILER_LENGTH) {
            // Takes 27 of the 28 bytes, leaving out the last one.
            std::string text(last.end() - TRAILER_LENGTH, last.end() - 1);
            // Strips trailing spaces. If the text is nothing but spaces, the search gives npos,
            // and npos + 1 is 0, which erases it all.
            text.erase(text.find_last_not_of(' ') + 1);
            log("trailer \"" + text + "\"");
        }
        // Saved now because the writer is released below, before the host sends its checksum.
        expectedLanes_ = writer_->checksumLanes();
        phase_ = Phase::Checksum;
    }
    writer_.reset();
}

// The four lanes, lane 0 first → 0x06 or 0x17.
bool ClassicDownloaderPersonality::checksum() {
    const auto lanes = take(4);
    if (!lanes) return false;
    // Tested before the comparison, since a host that missed the answer repeats its end of
    // download here. The phase stays, and the lanes are still awaited.
    if (*lanes == Bytes{FRAME_LENGTH, 0x5A, 0xA5, END_OF_DOWNLOAD_ANSWER}) {
        line_.send(END_OF_DOWNLOAD_ANSWER);  // the end of download again
        return true;
    }
    // The host has one attempt: the phase ends whether the lanes match, differ or meet a fault.
    phase_ = Phase::Commands;
    if (!answered(MessageKind::Checksum, {CHECKSUM_WRONG})) return true;
    const Bytes expected(expectedLanes_.begin(), expectedLanes_.end());
    const bool right = *lanes == expected;
    log("checksum " + toHex(*lanes) + (right ? " correct" : " wrong, expected " + toHex(expected)));
    line_.send(right ? ACK : CHECKSUM_WRONG);
    return true;
}

// 0x0E, n + 6, identifier (2), n (2), 0x00, n bytes, XOR of all before.
bool ClassicDownloaderPersonality::eepromParameter() {
    // The second byte is needed to know how long the message is.
    if (input_.size() < 2) return false;
    // A value below 6 would wrap around, so it counts as no data; the 8 bytes then taken are
    // refused below.
    const std::size_t dataLength = input_[1] >= 6 ? input_[1] - 6u : 0;
    // Four data bytes have a second byte of 10 and make a message of 12.
    const auto frame = take(dataLength + 8);
    if (!frame) return false;
    const Bytes& f = *frame;
    // The data length is sent twice, once in the second byte and once as a little-endian number,
    // and both must agree.
    if (f[1] < 6 || (f[4] | (f[5] << 8)) != static_cast<int>(dataLength) || f[6] != 0 ||
        xorOf(f.data(), f.size()) != 0) {
        line_.send(NAK);
        return true;
    }
    if (!answered(MessageKind::Eeprom, {NAK})) return true;
    const std::uint32_t identifier = f[2] | (f[3] << 8);
    // Appended without a search, so a repeated identifier makes a second entry.
    line_.model().eeprom().push_back({identifier, Bytes(f.begin() + 7, f.end() - 1)});
    ++eepromParameters_;
    line_.send(ACK);
    return true;
}

void ClassicDownloaderPersonality::eepromEnd() {
    if (!answered(MessageKind::Eeprom, {NAK})) return;
    log("eeprom: end after " + std::to_string(eepromParameters_) + " parameters");
    line_.send(ACK);
}

// Kind, 0x07, 0x00, size (4, big-endian), XOR → 0x06, then 0xC1 0x00
// address (4, big-endian) 0x00, or 0xC9 0x00 error 0x00.
bool ClassicDownloaderPersonality::customizationBegin() {
    const auto message = take(8);
    if (!message) return false;
    const Bytes& m = *message;
    if (m[1] != 0x07 || m[2] != 0x00 || m[7] != xorOf(m.data(), 7)) {
        line_.send(NAK);
        return true;
    }
    // Starts with ACK because the message itself is accepted and only the space is refused. A
    // Refuse fault sends the same bytes as a real lack of space.
    const Bytes noSpace{ACK, BLOCK_REFUSED, 0x00, settings_.noSpaceError, 0x00};
    if (!answered(MessageKind::Custo, noSpace)) return true;
    const std::uint32_t size = big32(&m[3]);
    // The address is chosen on the module's side, from the size alone, and told to the host in the
    // answer.
    const auto address = placeCustomizationBlock(line_.model().flash(), settings_.customization, size);
    if (!address) {
        log("customization block " + toHex({m[0]}) + " of " + std::to_string(size) + " bytes: no space");
        line_.send(noSpace);
        return true;
    }
    block_ = CustomizationBlock{m[0], *address, size};
    // Drops the earlier destination, so the next data frame calls nextWriter(), which then finds
    // the block.
    writer_.reset();
    log("customization block " + toHex({m[0]}) + " of " + std::to_string(size) + " bytes at " + hex32(*address));
    Bytes answer{ACK, BLOCK_ACCEPTED, 0x00};
    // High byte first, unlike the address in an erase report.
    appendBig32(answer, *address);
    answer.push_back(0x00);
    line_.send(answer);
    return true;
}

// 0xCF 0x02 0xCD → 0x06.
bool ClassicDownloaderPersonality::customizationEnd() {
    const auto message = take(3);
    if (!message) return false;
    // Comparing the whole message covers its check byte too, as 0xCF ^ 0x02 is 0xCD.
    if (*message != Bytes{CUSTOMIZATION_END, 0x02, 0xCD}) {
        line_.send(NAK);
        return true;
    }
    if (!answered(MessageKind::Custo, {NAK})) return true;
    log("customization end");
    line_.send(ACK);
    return true;
}

// 0xAF 0x00 0x20 0x8F → 0x06, for a job that announced an upload.
bool ClassicDownloaderPersonality::uploadEnter() {
    const auto message = take(4);
    if (!message) return false;
    // sendUploadData() reads the first slot unchecked, so a job without slots has to be refused
    // here.
    if (*message != Bytes{UPLOAD_ENTER, 0x00, 0x20, 0x8F} || !start_ || !start_->has(operation::UPLOAD) ||
        start_->slots.empty()) {
        line_.send(NAK);
        return true;
    }
    if (!answered(MessageKind::Upload, {NAK})) return true;
    // A repeated entry is acknowledged again but logged once.
    if (!uploading_) {
        log("upload " + hex32(start_->slots[0].address) + "+" + hex32(start_->slots[0].size));
    }
    uploading_ = true;
    line_.send(ACK);
    return true;
}

// 0xAA, offset (4, big-endian) or 0xEFEFEFEF, XOR → 0x06 and a data frame,
// or 0xAE at the end of the region.
bool ClassicDownloaderPersonality::uploadRequest() {
    const auto message = take(6);
    if (!message) return false;
    const Bytes& m = *message;
    // uploading_ also guarantees that start_ and its first slot exist.
    if (!uploading_ || m[5] != xorOf(m.data(), 5)) {
        line_.send(NAK);
        return true;
    }
    // Rewind and Corrupt change the frame after the ACK, which answered() cannot do.
    const FaultAction fault = settings_.faults.next(MessageKind::Upload);
    if (fault == FaultAction::Mute) return true;
    if (fault == FaultAction::Dead) {
        line_.goDead();
        return true;
    }
    if (fault == FaultAction::Refuse || fault == FaultAction::Wrong) {
        line_.send(fault == FaultAction::Refuse ? NAK : WRONG);
        return true;
    }
    const std::uint32_t offset = big32(&m[1]);
    // Acknowledges the request; the frame or the end byte follows as a separate send.
    line_.send(ACK);
    if (fault == FaultAction::Rewind) {
        log("upload: rewind to 00000000 at offset " + hex32(offset));
        line_.send(uploadRewindFrame(0));
        return true;
    }
    sendUploadData(offset, fault == FaultAction::Corrupt);
    return true;
}

void ClassicDownloaderPersonality::sendUploadData(std::uint32_t offset, bool corrupt) {
    const BinarySlot& region = start_->slots[0];
    // Added in 64 bits, as a high address plus a large offset would wrap in 32 and pass the bound
    // below.
    const std::uint64_t at = std::uint64_t{region.address} + offset;
    const Bytes& flash = line_.model().flash();
    // Also keeps the subtractions below from going under zero.
    if (offset == NOTHING_LEFT || offset >= region.size || at >= flash.size()) {
        if (offset == NOTHING_LEFT) log("upload: complete after " + std::to_string(uploadFrames_) + " frames");
        line_.send(UPLOAD_END);
        return;
    }
    // Takes the smallest of block size, rest of the region and rest of the flash: at offset 768 of
    // a 1000-byte region, with blocks of 256, that is 232.
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::uint64_t>({settings_.uploadBlock, region.size - offset, flash.size() - at}));
    Bytes frame = uploadDataFrame(flash.data() + at, count, offset);
    if (corrupt) {
        log("upload: data check spoilt at offset " + hex32(offset));
        // The same bit is flipped in the last two bytes, so the XOR over the whole frame stays as
        // it was.
        frame[frame.size() - 2] ^= 0x01;
        frame.back() ^= 0x01;
    }
    ++uploadFrames_;
    line_.send(frame);
}

// 0x1C → 0x1A; the downloader then ends (and the module resets into
// --after-reset, when given).
void ClassicDownloaderPersonality::terminate() {
    if (!answered(MessageKind::Terminate, {NAK})) return;
    line_.send(TERMINATED);
    const bool resets = start_ && start_->reset != 0;
    log(resets ? "terminate, reset" : "terminate");
    phase_ = Phase::Stopped;
    if (!line_.config().afterReset.empty()) line_.switchTo(line_.config().afterReset);
    if (resets) line_.finalReset();
}

namespace {

const PersonalityRegistration registration({
    "classic-downloader",
    "the classic RAM downloader, at 2400 bit/s 8N1 until the host's speed code: handshake, version bytes, "
    "start frame, flash detection (--flash-name, --flash-size in units of 256K), erase with address reports, "
    "data frames (compressed ones inflated), end of download, checksum, EEPROM parameters, customization "
    "blocks, upload and termination; the classic ROM hands over to it",
    [](ModuleLine& line) { return std::make_unique<ClassicDownloaderPersonality>(line); },
    {
        {"classic-version", "A.B.C.D", "the four version bytes after the first handshake (default 1.0.0.1)"},
        {"classic-unknown-flash", "", "the flash detection answers \"unknown flash\" (00 00 00)"},
        {"classic-sector-size", "BYTES", "erase sector (default 64K)"},
        {"classic-erase-time", "MS", "time of one erase step (default 2)"},
        {"classic-objects-area", "ADDR+SIZE",
         "what the erase-objects flag erases (default: the eighth of the "
         "flash below the customization area)"},
        {"classic-custo-area", "ADDR+SIZE",
         "where customization blocks go (default: the last eighth of the "
         "flash); the erase-customization flag erases it"},
        {"classic-no-space-error", "N", "error byte of a customization block that does not fit (default 0x35)"},
        {"classic-upload-block", "BYTES",
         "data bytes per upload frame (default 256, which crosses 115200 bit/s "
         "within the host's 24 ms)"},
        {"classic-fault", "ACTION@KIND[=N[+K|+*]]", classicFaultHelp()},
    },
    [](const ModuleConfig& config, std::string& error) {
        ClassicSettings settings;
        return readClassicSettings(config, settings, error);
    },
});

}  // namespace
}  // namespace ostrel::sim::classic
