// What a running classic job shows to a window and to the remote-control
// service: its status text, error code, progress, flash facts and checksum.
// The job thread writes it; any thread reads it through snapshot().
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace ostrel::classic {

struct ClassicJobView {
    std::string status;
    std::int32_t errorCode = 0;
    int progress = 0;
    std::string flashName;
    std::uint32_t flashSizeKb = 0;
    std::string flashSizeText;  // "%u Ko"
    std::string checksumText;   // "0x" and the four lanes, lane 0 first
    bool running = false;
    std::uint64_t bytesSent = 0;  // written to the line since the job began
};

class ClassicJobState {
public:
    void setStatus(std::string text);
    // Sets the code and the status that says why; returns false so that a
    // failing step can end with `return state.fail(...)`.
    bool fail(std::int32_t code, std::string message);
    void setErrorCode(std::int32_t code) { errorCode_ = code; }
    std::int32_t errorCode() const { return errorCode_; }
    void setProgress(int percent) { progress_ = percent; }
    void setFlash(std::string name, std::uint32_t sizeKb);
    void setChecksum(const std::uint8_t (&lanes)[4]);
    void setRunning(bool on) { running_ = on; }
    void addBytesSent(std::size_t count) { bytesSent_ += count; }
    bool running() const { return running_; }

    ClassicJobView snapshot() const;

private:
    mutable std::mutex mutex_;
    std::string status_;
    std::string flashName_;
    std::string flashSizeText_;
    std::string checksumText_;
    std::atomic<std::uint32_t> flashSizeKb_{0};
    std::atomic<std::int32_t> errorCode_{0};
    std::atomic<int> progress_{0};
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> bytesSent_{0};
};

}  // namespace ostrel::classic
