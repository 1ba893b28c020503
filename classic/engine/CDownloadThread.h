// Carries one classic job from the first byte on the serial line to the
// last, on a thread of its own: boot and RAM load, handshake, version check,
// speed change and start frame, flash detection, then erase, EEPROM
// parameters, binaries, customization files or upload, and termination.
// The window and the remote-control service read its visible state while it
// runs; stop() ends it from any wait at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "classic/engine/CClassicPort.h"
#include "classic/engine/ClassicConnection.h"
#include "classic/engine/ClassicJob.h"
#include "classic/engine/ClassicJobState.h"
#include "classic/engine/ClassicTimings.h"
#include "serial/SerialLine.h"
#include "serial/StopEvent.h"

namespace ostrel::classic {

class CDownloadThread;

// What the thread tells its owner; every call comes from the job thread.
class ClassicJobObserver {
public:
    virtual ~ClassicJobObserver() = default;
    // The monitoring display should be read again.
    virtual void refresh(CDownloadThread&) {}
    // The flash was detected on port "COM<n>".
    virtual void flashInformation(CDownloadThread&, int /*portNumber*/) {}
    // The job ended on its own (not stopped), successfully or not.
    virtual void jobEnded(CDownloadThread&) {}
};

class CDownloadThread {
public:
    using LineFactory = std::function<std::unique_ptr<SerialLine>(const std::string& portName)>;

    explicit CDownloadThread(ClassicJobObserver* owner = nullptr);
    ~CDownloadThread();
    CDownloadThread(const CDownloadThread&) = delete;
    CDownloadThread& operator=(const CDownloadThread&) = delete;

    static constexpr const char* kThreadName = "CDownloadThread";

    void setJob(const ClassicJob& job) { job_ = job; }
    const ClassicJob& job() const { return job_; }
    // Where the port name leads; by default the port map of the module
    // directory.
    void setLineFactory(LineFactory factory) { lineFactory_ = std::move(factory); }
    void setTimings(const ClassicTimings& timings) { timings_ = timings; }
    // Where the RAM downloaders lie; by default the executable's directory.
    void setProgramDirectory(std::string directory) { programDirectory_ = std::move(directory); }
    void setProgramVersion(ProgramVersion version) { version_ = version; }
    // Seeds the start frame's random bytes (by default the time).
    void setRandomSeed(std::uint32_t seed) { seed_ = seed; }

    // Starts the run on a new thread; false when it could not start.
    bool start();
    // Clears the running flag, wakes every wait and waits for the end.
    void stop();
    // Waits for a started run to end by itself.
    void wait();
    // Runs the job on the calling thread.
    void run();

    ClassicJobView view() const { return state_.snapshot(); }
    // A station's job on a line without DSR waits for the operator's word
    // that the module is out; nextModule() gives it.
    bool waitsForOperator() const { return waitsForOperator_.load(); }
    void nextModule() { nextModule_ = true; }
    std::int32_t errorCode() const { return state_.errorCode(); }

private:
    void end();
    void waitForDeparture(CClassicPort& port);

    ClassicJobObserver* owner_;
    ClassicJob job_;
    LineFactory lineFactory_;
    ClassicTimings timings_;
    std::string programDirectory_;
    ProgramVersion version_;
    std::optional<std::uint32_t> seed_;
    ClassicJobState state_;
    StopEvent stop_;
    bool dsrSeen_ = false;    // the line showed DSR once the module answered
    bool departing_ = false;  // the job waits for its module to be taken out
    std::atomic<bool> waitsForOperator_{false};
    std::atomic<bool> nextModule_{false};
    std::thread thread_;
};

}  // namespace ostrel::classic
