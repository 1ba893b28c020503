// Sends remote commands to the RAM downloader and interprets its reply:
// acceptance, a count of steps (plain work, data frames, target messages),
// completion, and the error numbers that name what failed. One channel per
// job thread; the thread's channel is found through current().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "link/command/RemoteCommands.h"
#include "link/frame/LinkTimeouts.h"

namespace ostrel {

class cvTargetLink;

// What a reply shows the user: target messages as the job's detail text,
// and the progress of commands with more than one step.
class CommandObserver {
public:
    virtual ~CommandObserver() = default;
    virtual void setDetail(const std::string& text) = 0;
    virtual void beginSteps(std::uint32_t count) = 0;
    virtual void stepDone(std::uint32_t step) = 0;
};

class cvCommandChannel {
public:
    using DataHandler = std::function<void(const std::uint8_t* data, int length)>;

    // Registers itself as the current channel of the creating thread.
    explicit cvCommandChannel(cvTargetLink& link, CommandObserver* observer = nullptr, CommandTimeouts timeouts = {});
    ~cvCommandChannel();
    cvCommandChannel(const cvCommandChannel&) = delete;
    cvCommandChannel& operator=(const cvCommandChannel&) = delete;

    // The channel of the calling thread, or null.
    static cvCommandChannel* current();

    // The length of the last data frame of the reply (0 when none).
    int execute(const cvRemoteCommand& command);
    // The reply's data as a big-endian 32-bit value; data that is not 4
    // bytes raises cvPortGarbageException.
    std::uint32_t executeForInt(const cvRemoteCommand& command);
    std::string executeForString(const cvRemoteCommand& command);
    int executeWithHandler(const cvRemoteCommand& command, DataHandler handler);
    // Sends the bytes as one frame (no command mark, no handshake first)
    // and interprets the reply.
    int sendRawAndReceive(const std::uint8_t* bytes, int length);

    static int lookup(std::string_view name) { return CommandCode(name); }

    void setObserver(CommandObserver* observer) { observer_ = observer; }
    const std::uint8_t* data() const { return data_.data(); }

private:
    int interpretReply();
    void awaitAcceptance();
    void readTargetMessage(int timeoutMs);
    void awaitStepDone(int timeoutMs);
    [[noreturn]] void raiseError();

    cvTargetLink& link_;
    CommandObserver* observer_;
    CommandTimeouts timeouts_;
    DataHandler handler_;
    cvCommandChannel* previous_;
    std::array<std::uint8_t, 256> command_{};
    std::array<std::uint8_t, 512> data_{};
    std::array<std::uint8_t, 256> message_{};
};

}  // namespace ostrel
