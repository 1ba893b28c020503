// A step reporter that keeps everything the steps report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/steps/StepReporter.h"

namespace ostrel::test {

// Collects texts in call order for the tests to compare; step counts are not kept.
struct RecordingReporter : StepReporter {
    std::vector<std::string> statuses, details, messages;
    // Holds the latest position reported, not the history, so a finished transfer leaves it equal
    // to the total.
    std::uint64_t transferTotal = 0, lastPosition = 0;
    // Goes up in beginTransfer and down in endTransfer, so matched calls bring it back to 0.
    int openTransfers = 0;

    void setStatus(const std::string& text) override { statuses.push_back(text); }
    void setDetail(const std::string& text) override { details.push_back(text); }
    void beginSteps(std::uint32_t) override {}
    void stepDone(std::uint32_t) override {}
    void beginTransfer(std::uint64_t total) override {
        transferTotal = total;
        ++openTransfers;
    }
    void transferred(std::uint64_t position) override { lastPosition = position; }
    void endTransfer() override { --openTransfers; }
    void pushMessage(const std::string& text) override { messages.push_back(text); }
};

}  // namespace ostrel::test
