/*
 * Each port gets its own copy of the job, which is validated and then handed to a CDownloadThread.
 * From then on the calling thread polls: it reads each job's view, prints a line when there is
 * news, and passes on the stop flag. A job leaves the poll once its thread has been joined and its
 * final view stored as the result. Refused ports carry a result from the start and have no thread.
 */
#include "classic/console/ClassicConsoleRunner.h"

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "classic/engine/CDownloadThread.h"
#include "classic/engine/ClassicStartValidation.h"
#include "core/LocalTime.h"

namespace ostrel::classic {
namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(200);

std::string Timestamp() { return LocalTimeText("%H:%M:%S"); }

struct RunningJob {
    std::string port;
    std::unique_ptr<CDownloadThread> thread;
    PortResult result;
    std::string lastStatus;
    // Starts at -1 so that the first view, even at 0%, differs and prints a line.
    int lastDecile = -1;
    std::chrono::steady_clock::time_point lastLine{};
    bool ended = false;
};

// A line when the progress passes a tenth, or when the status changes and
// the last line is a second old: a status that names each frame's address
// would otherwise print one line per frame.
bool WorthALine(const RunningJob& j, const ClassicJobView& view) {
    if (view.progress / 10 != j.lastDecile) return true;
    // lastStatus changes only when a line is printed, so a status held back here is compared again
    // at the next poll and not forgotten.
    return view.status != j.lastStatus && std::chrono::steady_clock::now() - j.lastLine >= std::chrono::seconds(1);
}

}  // namespace

std::string ResultLine(const PortResult& result) {
    return "ostrel-classic: " + result.port + ": [" + std::to_string(result.code) + "] " + result.status;
}

std::vector<PortResult> ClassicConsoleRunner::run(const ClassicJob& job, const std::vector<std::string>& ports,
                                                  const std::atomic<bool>& stop) {
    std::vector<RunningJob> jobs;
    for (const std::string& port : ports) {
        RunningJob running;
        running.port = port;
        running.result.port = port;
        ClassicJob portJob = job;
        portJob.portName = port;
        // Refused before the port is opened.
        if (const StartRefusal refusal = ValidateStart(portJob); refusal.code != 0) {
            running.result = {port, refusal.code, refusal.message};
            // With no thread to poll, ended must be set, or the loop below would follow a null
            // pointer.
            running.ended = true;
        } else {
            running.thread = std::make_unique<CDownloadThread>();
            // Job and directory must be set before start(), because run() reads them on the new
            // thread.
            running.thread->setJob(portJob);
            running.thread->setProgramDirectory(programDirectory_);
            if (!running.thread->start()) {
                running.result = {port, 10, "The job thread could not be started"};
                running.ended = true;
            }
        }
        // Moving the entry moves only the pointer. The CDownloadThread keeps its address, which
        // its running thread has captured.
        jobs.push_back(std::move(running));
    }
    for (bool left = true; left;) {
        left = false;
        if (stop) {
            for (RunningJob& j : jobs) {
                // stop() joins the thread, so it returns only when that job has ended.
                if (j.thread) j.thread->stop();
            }
        }
        for (RunningJob& j : jobs) {
            if (j.ended) continue;
            const ClassicJobView view = j.thread->view();
            if (WorthALine(j, view)) {
                err_ << Timestamp() << " " << j.port << " " << view.progress << "% " << view.status << std::endl;
                j.lastStatus = view.status;
                j.lastDecile = view.progress / 10;
                j.lastLine = std::chrono::steady_clock::now();
            }
            if (view.running) {
                left = true;
            } else {
                // A job clears its running flag before its thread is done, and an abort writes its
                // code later still. Joining first makes the second view the final one.
                j.thread->wait();
                const ClassicJobView last = j.thread->view();
                j.result = {j.port, last.errorCode, last.status};
                j.ended = true;
            }
        }
        if (left) std::this_thread::sleep_for(kPollPeriod);
    }
    std::vector<PortResult> results;
    for (const RunningJob& j : jobs) results.push_back(j.result);
    return results;
}

}  // namespace ostrel::classic
