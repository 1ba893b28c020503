#include "link/command/cvCommandChannel.h"

#include <algorithm>
#include <climits>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "link/command/TargetErrors.h"
#include "link/frame/Checks.h"
#include "link/frame/cvTargetLink.h"

namespace ostrel {
namespace {

thread_local cvCommandChannel* tCurrent = nullptr;

int StepTimeout(std::uint32_t estimateMs, int extraMs) {
    return static_cast<int>(std::min<long long>(INT_MAX, static_cast<long long>(estimateMs) + extraMs));
}

}  // namespace

cvCommandChannel::cvCommandChannel(cvTargetLink& link, CommandObserver* observer, CommandTimeouts timeouts)
    : link_(link), observer_(observer), timeouts_(timeouts), previous_(tCurrent) {
    tCurrent = this;
}

cvCommandChannel::~cvCommandChannel() {
    // Puts back the channel that was current before this one, so nested channels must be destroyed
    // newest first and on their own thread.
    if (tCurrent == this) tCurrent = previous_;
}

cvCommandChannel* cvCommandChannel::current() { return tCurrent; }

int cvCommandChannel::execute(const cvRemoteCommand& command) {
    link_.resynchronise(timeouts_.resyncMs);
    const std::size_t length = command.serialise(command_.data(), command_.size());
    link_.sendFrame(command_.data(), static_cast<int>(length), timeouts_.frameMs);
    return interpretReply();
}

std::uint32_t cvCommandChannel::executeForInt(const cvRemoteCommand& command) {
    // A reply without data returns 0 and fails here too, which keeps bytes of an earlier command
    // from being decoded.
    if (execute(command) != 4) throw cvPortGarbageException();
    return GetBigEndian32(data_.data());
}

std::string cvCommandChannel::executeForString(const cvRemoteCommand& command) {
    const int length = execute(command);
    return std::string(data_.begin(), data_.begin() + length);
}

int cvCommandChannel::executeWithHandler(const cvRemoteCommand& command, DataHandler handler) {
    // interpretReply calls the handler once per data frame; it is cleared on both ways out so that
    // a later command does not reach it.
    handler_ = std::move(handler);
    try {
        const int result = execute(command);
        handler_ = nullptr;
        return result;
    } catch (...) {
        handler_ = nullptr;
        throw;
    }
}

int cvCommandChannel::sendRawAndReceive(const std::uint8_t* bytes, int length) {
    link_.sendFrame(bytes, length, timeouts_.frameMs);
    return interpretReply();
}

void cvCommandChannel::raiseError() { RaiseTargetError(link_.readUint32(timeouts_.valueMs)); }

void cvCommandChannel::awaitAcceptance() {
    for (;;) {
        switch (link_.receiveAnswer(timeouts_.acceptMs)) {
            case Answer::Error: raiseError();
            case Answer::Corrupt:
            case Answer::Refused: throw cvCommandFailureException();
            case Answer::Unavailable: throw cvCommandCantdoException();
            // Each message restarts the wait. Here its frame follows at once, while after
            // acceptance a time estimate comes first.
            case Answer::Message: readTargetMessage(timeouts_.messageMs); break;
            case Answer::Accepted: return;
            default: throw cvPortGarbageException();
        }
    }
}

int cvCommandChannel::interpretReply() {
    awaitAcceptance();
    const std::uint32_t steps = link_.readUint32(timeouts_.acceptMs);
    // A lone step is not announced, yet stepDone(1) still follows it. With 0 steps the loop is
    // skipped and the result is 0.
    if (steps > 1 && observer_) observer_->beginSteps(steps);
    const int extraMs = steps == 1 ? timeouts_.singleStepExtraMs : timeouts_.stepExtraMs;
    int result = 0;
    for (std::uint32_t step = 0; step < steps;) {
        const Answer kind = link_.receiveAnswer(timeouts_.stepMs);
        switch (kind) {
            case Answer::Error: raiseError();
            case Answer::Corrupt: throw cvCommandFailureException();
            case Answer::Complete: return result;
            case Answer::DataStep:
            case Answer::Message:
            case Answer::Accepted: break;
            default: throw cvPortGarbageException();
        }
        // The estimate precedes the step's content, so it must be read even for a message. With
        // the default limits 1000 ms becomes 3000 among several steps and 6000 for a lone one.
        const int timeoutMs = StepTimeout(link_.readUint32(timeouts_.valueMs), extraMs);
        if (kind == Answer::Message) {
            readTargetMessage(timeouts_.messageMs);
            continue;  // a message is not a step
        }
        if (kind == Answer::DataStep) {
            // Each data frame overwrites the last: frames of 200 and 56 bytes return 56, and only
            // a handler sees both.
            link_.receiveFrame(data_.data(), static_cast<int>(data_.size()), result, timeoutMs);
            if (handler_) handler_(data_.data(), result);
        } else {
            awaitStepDone(timeoutMs);
        }
        ++step;
        if (observer_) observer_->stepDone(step);
    }
    return result;
}

// StillWorking and messages restart the full wait, so a step may outlast its estimate.
void cvCommandChannel::awaitStepDone(int timeoutMs) {
    for (;;) {
        switch (link_.receiveAnswer(timeoutMs)) {
            case Answer::StepDone: return;
            case Answer::StillWorking: break;
            case Answer::Message:
                link_.readUint32(timeouts_.valueMs);  // its time estimate is not used
                readTargetMessage(timeoutMs);
                break;
            case Answer::Error: raiseError();
            case Answer::Corrupt: throw cvCommandFailureException();
            default: throw cvPortGarbageException();
        }
    }
}

// A free text from the target: the job's detail text and a diagnostic line.
void cvCommandChannel::readTargetMessage(int timeoutMs) {
    message_.fill(0);
    int length = 0;
    link_.receiveFrame(message_.data(), static_cast<int>(message_.size()), length, timeoutMs);
    const auto* text = reinterpret_cast<const char*>(message_.data());
    const std::string message(text, std::find(text, text + length, '\0'));
    if (observer_) observer_->setDetail(message);
    DebugOutput("\nTGT: " + message + "\n");
}

}  // namespace ostrel
