#include "classic/app/ClassicDownloadManager.h"

#include <algorithm>
#include <new>

#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicStartValidation.h"
#include "serial/SerialLineFactory.h"
#include "settings/PortMap.h"

namespace ostrel::classic {

// Posts what the job thread reports; never touches the manager.
class ClassicDownloadManager::Observer : public ClassicJobObserver {
public:
    Observer(EventQueue<ClassicEvent>& events, int id, std::string port)
        : events_(events), id_(id), port_(std::move(port)) {}

    void flashInformation(CDownloadThread& thread, int) override {
        const ClassicJobView view = thread.view();
        events_.Post(ClassicEvent::Flash(id_, port_, view.flashName, view.flashSizeKb));
    }
    void jobEnded(CDownloadThread&) override { events_.Post(ClassicEvent::Ended(id_, port_)); }

private:
    EventQueue<ClassicEvent>& events_;
    int id_;
    std::string port_;
};

struct ClassicDownloadManager::Entry {
    int id = 0;
    std::string port;
    JobOrigin origin = JobOrigin::Window;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::unique_ptr<Observer> observer;  // outlives the thread
    std::unique_ptr<CDownloadThread> thread;
};

ClassicDownloadManager::ClassicDownloadManager(EventQueue<ClassicEvent>& events, std::string programDirectory,
                                               std::string moduleDir)
    : events_(events),
      programDirectory_(std::move(programDirectory)),
      // Ports.ini is read at each start, so that an edit made while the
      // program runs takes effect without a restart.
      lineFactory_([moduleDir = std::move(moduleDir)](const std::string& port) {
          return MakeSerialLine(PortMap(moduleDir).resolve(port));
      }) {}

ClassicDownloadManager::~ClassicDownloadManager() {
    std::lock_guard lock(lock_);
    // Entries in stopped_ had their stop() call in Stop, so only the running ones need it here.
    for (auto entry = running_.rbegin(); entry != running_.rend(); ++entry) (*entry)->thread->stop();
}

std::int32_t ClassicDownloadManager::Start(const ClassicJob& job, JobOrigin origin) {
    std::lock_guard lock(lock_);
    if (std::any_of(running_.begin(), running_.end(), [&](const auto& e) { return e->port == job.portName; }))
        return classic::code::kPortBusy;
    if (const StartRefusal refusal = ValidateStart(job); refusal.code != 0) return refusal.code;
    auto entry = std::make_unique<Entry>();
    try {
        entry->id = nextId_++;
        entry->port = job.portName;
        entry->origin = origin;
        entry->observer = std::make_unique<Observer>(events_, entry->id, job.portName);
        entry->thread = std::make_unique<CDownloadThread>(entry->observer.get());
    } catch (const std::bad_alloc&) {
        return classic::code::kJobNotCreated;
    }
    entry->thread->setJob(job);
    entry->thread->setProgramDirectory(programDirectory_);
    entry->thread->setLineFactory(lineFactory_);
    if (timings_) entry->thread->setTimings(*timings_);
    if (!entry->thread->start()) return classic::code::kThreadNotStarted;
    running_.push_back(std::move(entry));
    return 0;
}

void ClassicDownloadManager::Stop(const std::string& port) {
    std::lock_guard lock(lock_);
    // Walks backwards so that erasing is harmless to the loop: with A, B, C and kAllPorts, erasing
    // C returns end(), and the next decrement lands on B.
    for (auto entry = running_.end(); entry != running_.begin();) {
        --entry;
        if (port != kAllPorts && (*entry)->port != port) continue;
        (*entry)->thread->stop();
        // Built before the move below, which leaves *entry null.
        const ClassicEvent ended = ClassicEvent::Ended((*entry)->id, (*entry)->port);
        stopped_.push_back(std::move(*entry));
        entry = running_.erase(entry);
        // If the thread reports its end as well, two events carry this id; the second Collect
        // finds no entry and returns nothing.
        events_.Post(ended);
    }
}

ClassicJobEnd ClassicDownloadManager::EndOf(Entry& entry) {
    // Waiting first makes the view below the job's final state.
    entry.thread->wait();
    const ClassicJobView view = entry.thread->view();
    // Runs up to the moment of collection, so time the event spent in the queue is included.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - entry.started;
    return {entry.port, entry.origin, view.errorCode, view.status, view.bytesSent, elapsed.count(), view};
}

std::optional<ClassicJobEnd> ClassicDownloadManager::Collect(int jobId) {
    std::unique_ptr<Entry> entry;
    {
        std::lock_guard lock(lock_);
        // Jobs ended by Stop are in stopped_, those that ended by themselves still in running_.
        for (auto* list : {&stopped_, &running_}) {
            const auto found = std::find_if(list->begin(), list->end(), [&](const auto& e) { return e->id == jobId; });
            if (found == list->end()) continue;
            entry = std::move(*found);
            list->erase(found);
            break;
        }
    }
    // The thread closed its port before it reported its end: waiting for
    // it outside the lock never holds up a start on that port.
    if (!entry) return std::nullopt;
    return EndOf(*entry);
}

bool ClassicDownloadManager::NextModule(const std::string& port) {
    std::lock_guard lock(lock_);
    bool any = false;
    for (const auto& e : running_) {
        if (!e->thread->waitsForOperator() || (!port.empty() && e->port != port)) continue;
        e->thread->nextModule();
        any = true;
    }
    return any;
}

bool ClassicDownloadManager::IsBusy(const std::string& port) const {
    std::lock_guard lock(lock_);
    return std::any_of(running_.begin(), running_.end(), [&](const auto& e) { return e->port == port; });
}

bool ClassicDownloadManager::AnyRunning(JobOrigin origin) const {
    std::lock_guard lock(lock_);
    return std::any_of(running_.begin(), running_.end(), [&](const auto& e) { return e->origin == origin; });
}

std::size_t ClassicDownloadManager::Count() const {
    std::lock_guard lock(lock_);
    return running_.size() + stopped_.size();
}

std::vector<ClassicJobStatus> ClassicDownloadManager::Running() const {
    std::lock_guard lock(lock_);
    std::vector<ClassicJobStatus> jobs;
    for (const auto& e : running_)
        jobs.push_back({e->port, e->origin, e->thread->view(), e->started, e->thread->waitsForOperator()});
    return jobs;
}

}  // namespace ostrel::classic
