// The download steps' and the command channel's reports, routed to the
// job's status reporter: texts, transfers as progress scopes, messages.
#pragma once

#include <optional>
#include <vector>

#include "jobs/StatusReporter.h"
#include "link/steps/StepReporter.h"

namespace ostrel {

class JobStepReporter : public StepReporter {
public:
    explicit JobStepReporter(StatusReporter& reporter) : reporter_(reporter) {}

    void setStatus(const std::string& text) override { reporter_.SetStatus(text); }
    void setDetail(const std::string& text) override { reporter_.SetDetail(text); }
    void pushMessage(const std::string& text) override { reporter_.PushMessage(text); }
    void beginTransfer(std::uint64_t total) override { Open(total); }
    void transferred(std::uint64_t position) override { Update(position); }
    void endTransfer() override { scope_.reset(); }
    // The steps of a long command count as a transfer of that many steps.
    void beginSteps(std::uint32_t count) override { Open(count); }
    void stepDone(std::uint32_t step) override { Update(step); }
    void flashImageStarted() override { reporter_.SetPartialFlash(true); }
    void flashImageCompleted() override { reporter_.SetPartialFlash(false); }
    void flashImageWritten(const WrittenImage& image) override { written_.push_back(image); }

    // The flash images of the job so far, in download order.
    const std::vector<WrittenImage>& WrittenImages() const { return written_; }
    StatusReporter& Reporter() { return reporter_; }

private:
    void Open(std::uint64_t total);
    void Update(std::uint64_t position);

    StatusReporter& reporter_;
    std::optional<ProgressScope> scope_;
    std::vector<WrittenImage> written_;
};

}  // namespace ostrel
