#include "link/boot/cvUartBootMethod.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "link/boot/cvRomBootMethod.h"
#include "link/firstStage/FirstStage.h"

namespace ostrel {
namespace {

constexpr std::uint32_t kGetInfo = 1;
constexpr std::uint32_t kStartDownload = 4;
constexpr std::uint32_t kSendWords = 5;
constexpr const char* kGetInfoName = "UDM_UART_CMD_GETINFO";
constexpr const char* kStartDownloadName = "UDM_UART_CMD_STARTDWL";
constexpr const char* kSendWordsName = "UDM_UART_CMD_SENDWORDS";

// Chip status words while it pulls the loader.
constexpr std::uint32_t kLoaderStarted = 0xF0;
constexpr std::uint32_t kTransferAborted = 0xF1;
constexpr std::uint32_t kWordsRequested = 0x81;
constexpr std::uint32_t kWordsPerCommand = 8;

constexpr int kSecondStageTopSpeed = 460800;

[[noreturn]] void DownloadFailed(int number) {
    throw cvBootFatalFailureException("Download failed " + std::to_string(number));
}

void Diagnose(const std::string& line) { DebugOutput(line + "\n"); }

std::string Hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", byte);
    return text;
}

std::string WrongAcknowledge(const char* which, const std::string& name, std::uint8_t byte) {
    return std::string("incorrect ") + which + " acknowledge to " + name + " request (" + Hex(byte) + " instead of " +
           Hex(0x06) + ")";
}

Bytes CommandWord(std::uint32_t word) {
    Bytes bytes;
    AppendLittleEndian32(bytes, word);
    return bytes;
}

}  // namespace

cvUartBootMethod::cvUartBootMethod(cvSerialPort& port, BootEnvironment& environment, int flavour, int requestedSpeed)
    : cvBootMethod(port, environment), flavour_(flavour), requestedSpeed_(requestedSpeed) {}

bool cvUartBootMethod::connect() {
    try {
        SetLine8N1(port_, kModeSpeed);
        port_.setRts(true);
        environment_.sleep(50);
        return getInfo(true, 1) == 1;
    } catch (const cvPortTimeoutException&) {
        return false;
    }
}

std::uint16_t cvUartBootMethod::getInfo(bool retrying, int tries) {
    std::array<std::uint8_t, 2> reply{};
    transaction(kGetInfoName, retrying, tries, CommandWord(kGetInfo), reply.data(), reply.size());
    return static_cast<std::uint16_t>(reply[0] | (reply[1] << 8));
}

void cvUartBootMethod::transaction(const std::string& name, bool retrying, int tries, const Bytes& command,
                                   std::uint8_t* reply, std::size_t replyLength) {
    constexpr std::uint8_t kAck = 0x06;
    if (command.size() < 4) {
        Diagnose("uart_transaction() : bad parameter __cmd_struct_size__ == " + std::to_string(command.size()));
        DownloadFailed(1);
    }
    if (!retrying) tries = 1;
    std::uint8_t ack = 0;
    int got = 0;
    for (int attempt = 0; attempt < tries; ++attempt) {
        port_.write(command.data(), 4);
        got = port_.read(&ack, 1, limits().uartAnswerMs);
        if (got == 1 && ack == kAck) break;
        if (retrying) {
            sendBreak();
            port_.purgeInput();
        }
    }
    if (got != 1) {
        Diagnose("no command acknowledge to " + name + " request");
        DownloadFailed(2);
    }
    if (ack != kAck) {
        Diagnose(WrongAcknowledge("command", name, ack));
        DownloadFailed(3);
    }
    if (command.size() > 4) port_.write(command.data() + 4, static_cast<int>(command.size() - 4));
    if (port_.read(&ack, 1, limits().uartAnswerMs) != 1) {
        Diagnose("no execution acknowledge to " + name + " request");
        DownloadFailed(4);
    }
    if (ack != kAck) {
        Diagnose(WrongAcknowledge("execution", name, ack));
        DownloadFailed(5);
    }
    if (replyLength > 0 &&
        port_.read(reply, static_cast<int>(replyLength), limits().uartAnswerMs) != static_cast<int>(replyLength)) {
        Diagnose("incomplete chip reply to " + name + " request");
        DownloadFailed(6);
    }
}

void cvUartBootMethod::sendBreak() {
    port_.setBreak();
    environment_.sleep(1);
    port_.clearBreak();
    environment_.sleep(1);
}

void cvUartBootMethod::sendProgram(cvNamedSource& program) {
    sendFirstStage();
    environment_.sleep(500);
    auto secondStage = cvRomBootMethod::secondStage(port_, environment_);
    if (!secondStage->setSpeed(std::min(requestedSpeed_, kSecondStageTopSpeed))) DownloadFailed(17);
    secondStage->sendProgram(program);
    secondStage->finish();
}

void cvUartBootMethod::sendFirstStage() {
    for (const auto [retrying, tries, failure] : {std::array{1, 10, 7}, std::array{0, 1, 8}}) {
        const std::uint16_t value = getInfo(retrying != 0, tries);
        if (value != 1) {
            Diagnose("Wrong UDM_UART_CMD_GETINFO reply. Expected 1, got " + std::to_string(value) + ".");
            DownloadFailed(failure);
        }
    }
    transaction(kStartDownloadName, false, 1, CommandWord(kStartDownload), nullptr, 0);

    const auto loader = UartLoader(flavour_);
    std::size_t position = 0;
    for (;;) {
        std::array<std::uint8_t, 4> status;
        port_.read(status.data(), 4, limits().uartAnswerMs);
        const std::uint32_t word = LittleEndian32(status.data());
        if (word == kLoaderStarted) return;
        if (word == kTransferAborted) DownloadFailed(9);
        std::array<std::uint8_t, 8> request;
        if (port_.read(request.data(), 8, limits().uartAnswerMs) != 8) DownloadFailed(10);
        if (word != kWordsRequested) DownloadFailed(11);
        const std::uint32_t count = LittleEndian32(request.data());
        if (count == 0) DownloadFailed(12);
        if (LittleEndian32(request.data() + 4) != kWordsPerCommand) DownloadFailed(13);
        serveRequest(loader, position, count);
    }
}

// Up to eight words per SENDWORDS command, then the chip confirms the burst.
void cvUartBootMethod::serveRequest(std::span<const std::uint8_t> loader, std::size_t& position, std::uint32_t words) {
    for (std::uint32_t remaining = words; remaining > 0;) {
        const std::uint32_t n = std::min(remaining, kWordsPerCommand);
        if (position >= loader.size()) DownloadFailed(14);
        const std::size_t bytes = std::min<std::size_t>(4 * n, loader.size() - position);
        Bytes command = CommandWord(kSendWords);
        command.insert(command.end(), loader.begin() + static_cast<std::ptrdiff_t>(position),
                       loader.begin() + static_cast<std::ptrdiff_t>(position + bytes));
        command.resize(4 + 4 * kWordsPerCommand, 0);
        transaction(kSendWordsName, false, 1, command, nullptr, 0);
        position += bytes;
        remaining -= n;
    }
    std::uint8_t confirm = 0;
    if (port_.read(&confirm, 1, limits().uartAnswerMs) != 1) DownloadFailed(15);
    if (confirm != 0x06) DownloadFailed(16);
}

}  // namespace ostrel
