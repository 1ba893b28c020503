#include "sim/boot/UartModeProtocol.h"

#include <algorithm>

#include "sim/boot/BootChecks.h"
#include "sim/boot/RomBlockProtocol.h"

namespace ostrel::sim::boot {

namespace {

constexpr std::uint32_t GETINFO = 1;
constexpr std::uint32_t STARTDWL = 4;
constexpr std::uint32_t SENDWORDS = 5;
constexpr std::uint32_t WORDS_REQUESTED = 0x81;
constexpr std::uint32_t LOADER_STARTED = 0xF0;
constexpr std::uint32_t ABORTED = 0xF1;
constexpr std::uint32_t MAX_WORDS = 8;
constexpr std::size_t WORDS_LENGTH = 4 * MAX_WORDS;
const Bytes loaderHeader = {0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x00, 0x00, 0x00};

Bytes statusWord(std::uint32_t status) {
    Bytes bytes;
    appendLittle32(bytes, status);
    return bytes;
}

}  // namespace

void UartModeProtocol::begin() { rom_.setUart(115200); }

void UartModeProtocol::breakSet(bool on) {
    // The next bytes are read as a command again. loader_ and requestLeft_ stay, so the host can
    // repeat its SENDWORDS.
    if (on) awaitingWords_ = false;
}

void UartModeProtocol::received(std::deque<std::uint8_t>& input) {
    while (state_ != State::Done) {
        if (awaitingWords_) {
            // The parameters always fill 32 bytes, however few words are still wanted.
            if (input.size() < WORDS_LENGTH) return;
            awaitingWords_ = false;
            words(take(input, WORDS_LENGTH));
        } else {
            if (input.size() < 4) return;
            command(readLittle32(take(input, 4).data()));
        }
    }
}

void UartModeProtocol::command(std::uint32_t word) {
    if (word == GETINFO) {
        const std::uint16_t info = rom_.settings().udmInfo;
        rom_.answer(AnswerKind::Wake, {ACK, ACK, static_cast<std::uint8_t>(info), static_cast<std::uint8_t>(info >> 8)},
                    {NAK});
    } else if (word == STARTDWL && state_ == State::Idle) {
        rom_.line().send(Bytes{ACK, ACK});
        rom_.log("UART download mode started");
        state_ = State::Transfer;
        // A new start after a refused loader must not append to the old bytes.
        loader_.clear();
        nextRequest();
    } else if (word == SENDWORDS && state_ == State::Transfer && requestLeft_ > 0) {
        // Acknowledges the command alone; words() acknowledges the data.
        rom_.line().send(ACK);
        awaitingWords_ = true;
    } else {
        rom_.line().trace("UART download mode: command " + std::to_string(word) + " refused");
        rom_.line().send(NAK);
    }
}

void UartModeProtocol::words(const Bytes& parameters) {
    // On false requestLeft_ is unchanged, so the same words are still due.
    if (!rom_.answer(AnswerKind::Block, {ACK}, {NAK})) return;
    // With 3 words left, 12 of the 32 bytes are kept and the rest is filler.
    const std::uint32_t count = std::min(requestLeft_, MAX_WORDS);
    loader_.insert(loader_.end(), parameters.begin(), parameters.begin() + 4 * count);
    requestLeft_ -= count;
    if (requestLeft_ == 0) {
        rom_.line().send(ACK);
        nextRequest();
    }
}

// Asks for the next words of the loader, or ends the transfer.
void UartModeProtocol::nextRequest() {
    // Rounds up to whole words: a length of 10 bytes makes 3. The subtraction below cannot wrap,
    // as a request never exceeds what remains.
    const std::uint32_t total = (rom_.settings().firstStageLength + 3) / 4;
    const std::uint32_t remaining = total - static_cast<std::uint32_t>(loader_.size() / 4);
    if (remaining == 0) {
        loaderComplete();
        return;
    }
    // With 20 words remaining and a batch of 16, the requests are for 16 and then 4. The batch
    // must be above 0, since SENDWORDS is refused while requestLeft_ is 0.
    requestLeft_ = std::min(remaining, rom_.settings().udmBatch);
    Bytes request = statusWord(WORDS_REQUESTED);
    appendLittle32(request, requestLeft_);
    appendLittle32(request, MAX_WORDS);
    rom_.line().send(request);
}

void UartModeProtocol::loaderComplete() {
    const bool headerOk =
        loader_.size() < loaderHeader.size() || std::equal(loaderHeader.begin(), loaderHeader.end(), loader_.begin());
    if (!headerOk || !rom_.isFirstStage(loader_, 4)) {
        rom_.log("UART download mode: loader refused (" + std::to_string(loader_.size()) + " bytes)");
        rom_.line().send(statusWord(ABORTED));
        state_ = State::Idle;
        return;
    }
    rom_.line().send(statusWord(LOADER_STARTED));
    state_ = State::Done;
    rom_.log("loader running");
    rom_.continueWith(std::make_unique<RomBlockProtocol>(rom_, RomVariant::Newer, Placement::Internal, std::nullopt));
}

}  // namespace ostrel::sim::boot
