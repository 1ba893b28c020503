// A stand-in for the classic application around the remote-control service,
// for the bus tests: real classic jobs (CDownloadThread) on the ports of the
// port map in OSTREL_HOME, one per port; the service's event lines on
// stderr ("remote: ..."). It serves until SIGINT or SIGTERM.
//
//   classic_remote_test_host --programs DIR [--progress-ms N]
//
// DIR holds the RAM downloaders. Once started it prints its bus name on
// stdout, or "-" when the service could not start: then the message is on
// stderr and it goes on without the service, as the application does.
#include <QCoreApplication>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "classic/engine/CDownloadThread.h"
#include "classic/engine/ClassicStartValidation.h"
#include "classic/remote/DBusDdeService.h"
#include "classic/remote/ServeUntilSignal.h"
#include "tests/support/WideClassicTimings.h"

namespace {

using namespace ostrel::classic;

// Lines come from several threads: each is written whole, at once.
void Line(const std::string& text) { std::cerr << ("remote: " + text + "\n") << std::flush; }

class JobsHost : public RemoteHost, public ClassicJobObserver {
public:
    explicit JobsHost(std::string programs) : programs_(std::move(programs)) {
        // A test keeps a job running with a slow erase: waited for, never
        // timed out.
        timings_.eraseStepEnd = 600000;
    }
    void SetService(DBusDdeService* service) { service_ = service; }

    bool AcceptsRemoteClient() const override { return true; }
    void EnterRemoteMode() override {}
    void LeaveRemoteMode() override {}
    void RemoteOptionsStored(const std::string&) override {}

    std::int32_t StartRemoteDownload(const std::string& port, const ClassicJob& job) override {
        std::lock_guard lock(mutex_);
        if (auto running = jobs_.find(port); running != jobs_.end()) {
            if (running->second->view().running) return 2;
            running->second->wait();
            jobs_.erase(running);
        }
        if (const StartRefusal refusal = ValidateStart(job); refusal.code != 0) return refusal.code;
        auto thread = std::make_shared<CDownloadThread>(this);
        thread->setJob(job);
        thread->setTimings(timings_);
        thread->setProgramDirectory(programs_);
        if (!thread->start()) return 4;
        jobs_[port] = thread;
        return 0;
    }

    void StopRemoteDownload(const std::string& port) override {
        std::shared_ptr<CDownloadThread> thread;
        {
            std::lock_guard lock(mutex_);
            auto running = jobs_.find(port);
            if (running == jobs_.end() || !running->second->view().running) return;
            thread = running->second;
            jobs_.erase(running);
        }
        thread->stop();
        Ended(port, thread->view());
    }

    std::vector<PortProgress> RunningProgress() const override {
        std::lock_guard lock(mutex_);
        std::vector<PortProgress> running;
        for (const auto& [port, thread] : jobs_) {
            const ClassicJobView view = thread->view();
            if (view.running) running.push_back({port, view.progress});
        }
        return running;
    }

    // Job threads.
    void flashInformation(CDownloadThread& thread, int) override {
        const ClassicJobView view = thread.view();
        service_->FlashInfoFound(thread.job().portName, view.flashName, view.flashSizeKb);
    }
    // The ended job waits in a list under our lock; Qt's queue only carries
    // the wake-up, so a thread checker sees the handover.
    void jobEnded(CDownloadThread& thread) override {
        {
            std::lock_guard lock(mutex_);
            ended_.emplace_back(thread.job().portName, &thread);
        }
        QMetaObject::invokeMethod(
            qApp, [this] { CollectEnded(); }, Qt::QueuedConnection);
    }

    void StopAll() {
        std::lock_guard lock(mutex_);
        for (auto& [port, thread] : jobs_) thread->stop();
        jobs_.clear();
    }

private:
    void Ended(const std::string& port, const ClassicJobView& view) {
        Line(port + ": " + view.status);
        service_->DownloadEnded(port, view.errorCode);
    }
    // Main thread: a job that ended on its own.
    void CollectEnded() {
        std::shared_ptr<CDownloadThread> thread;
        std::string port;
        {
            std::lock_guard lock(mutex_);
            if (ended_.empty()) return;
            CDownloadThread* ended;
            std::tie(port, ended) = ended_.front();
            ended_.erase(ended_.begin());
            auto found = jobs_.find(port);
            if (found == jobs_.end() || found->second.get() != ended) return;
            thread = found->second;
            jobs_.erase(found);
        }
        thread->wait();
        Ended(port, thread->view());
    }

    const std::string programs_;
    ClassicTimings timings_ = ostrel::test::WideClassicTimings();
    DBusDdeService* service_ = nullptr;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<CDownloadThread>> jobs_;
    std::vector<std::pair<std::string, CDownloadThread*>> ended_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string programs = ".";
    DdeServiceTimings timings;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--programs")
            programs = args[i + 1].toStdString();
        else if (args[i] == "--progress-ms")
            timings.progressPeriod = std::chrono::milliseconds(args[i + 1].toInt());
    }
    JobsHost host(programs);
    DBusDdeService service(host, timings);
    host.SetService(&service);
    service.SetEventLog(Line);
    if (const std::string failure = service.Initialise(); !failure.empty()) std::cerr << failure << std::endl;
    std::cout << (service.Serving() ? DBusDdeService::BusName().toStdString() : "-") << std::endl;
    ServeUntilSignal();
    service.Shutdown();
    host.StopAll();
    return 0;
}
