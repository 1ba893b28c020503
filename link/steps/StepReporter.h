// What the download steps tell the job around them: the status and detail
// texts, the progress of a transfer, and the messages a package posts for
// automation clients. The job thread implements it over its status reporter;
// the command channel's observer (target messages, command steps) is part
// of it, so one object serves both.
#pragma once

#include <cstdint>
#include <string>

#include "link/command/cvCommandChannel.h"
#include "link/steps/WrittenImage.h"

namespace ostrel {

class StepReporter : public CommandObserver {
public:
    virtual void setStatus(const std::string& text) = 0;
    // A transfer of `total` bytes begins; `position` bytes of it are done;
    // it has ended (the percentage then shows 100).
    virtual void beginTransfer(std::uint64_t total) = 0;
    virtual void transferred(std::uint64_t position) = 0;
    virtual void endTransfer() = 0;
    // Appends to the job's queue of runtime messages.
    virtual void pushMessage(const std::string& text) = 0;
    // The module stored the first bytes of a flash image, and later took
    // the image whole: between the two the flash holds a partial image.
    virtual void flashImageStarted() {}
    virtual void flashImageCompleted() {}
    // The module took a flash image whole: what a verification re-reads.
    virtual void flashImageWritten(const WrittenImage&) {}
};

// Opens a transfer for as long as it lives.
class TransferScope {
public:
    TransferScope(StepReporter& reporter, std::uint64_t total) : reporter_(reporter) { reporter_.beginTransfer(total); }
    ~TransferScope() { reporter_.endTransfer(); }
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;

    void update(std::uint64_t position) { reporter_.transferred(position); }

private:
    StepReporter& reporter_;
};

}  // namespace ostrel
