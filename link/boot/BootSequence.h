// How a job reaches its module's boot ROM: the boot method of each CPU
// family, the wake-up with its retries, autodetection of the family, the
// speed change and the RAM placement. The boot method that comes back is
// ready to take the program (see the installation).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "link/boot/cvBootMethod.h"
#include "link/cpu/CpuFamilies.h"

namespace ostrel {

struct JobContext;

inline constexpr const char* kWaitingForModule = "Waiting for a module";

// What the boot takes from the job.
struct BootRequest {
    CpuFamily family = kCpuAutoDetect;
    int tryNumber = 1;  // boot attempts; each is the family's tries per attempt
    // A station's wait for its next module: the wake-up is retried until a
    // module answers or the job is stopped, whatever the try number.
    bool waitForModule = false;
    int rate = 115200;  // the download speed
    bool ramExternal = false;
    bool ramInternal = false;
    // Where the family's boot protocol and RAM programs are looked up.
    CpuFamilyTable families = kCpuFamilyTable;

    static BootRequest of(const JobContext& job);
};

struct BootResult {
    std::unique_ptr<cvBootMethod> method;
    CpuFamily family;  // the final family: 1 becomes 7 or 8
};

BootResult Boot(cvSerialPort& port, const BootRequest& request,
                BootEnvironment& environment = BootEnvironment::system());

// The family whose ROM answered the probes, or 0.
CpuFamily Autodetect(cvSerialPort& port, int rate, BootEnvironment& environment = BootEnvironment::system());

// Consecutive detections that found no family-4 or UART-mode module, kept
// for the whole process: the UART download mode is probed only when it is
// 5 or 10.
std::atomic<int>& AutodetectFailures();

// The boot method of a family; a family without one raises
// cvBootUnknownCpuException "Cannot boot up the remote target".
// The speeds the boot ROM of a family can be told to run at; empty when it
// takes any speed or the family is found only at boot.
std::vector<int> BootRomRates(CpuFamily family);

std::unique_ptr<cvBootMethod> CreateBootMethod(CpuFamily family, cvSerialPort& port, BootEnvironment& environment,
                                               int rate, CpuFamilyTable table = kCpuFamilyTable);

}  // namespace ostrel
