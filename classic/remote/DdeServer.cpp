/*
 * Lets one client at a time hold the server and passes its pokes to the scheduler, whose thread
 * calls back into SetOptions, StartDownload, StopDownload and EndOfDownload. Records for the
 * client return to the main thread through PostToMain, where Publish stores and advises them. The
 * remote-download mark is shared between threads and decides whether progress and job reports are
 * published.
 */
#include "classic/remote/DdeServer.h"

#include "classic/remote/DdeNames.h"
#include "settings/PortMap.h"

namespace ostrel::classic {
namespace {

// The scheduler code of a poked item; -1 for any other item.
int CommandOf(const std::string& item) {
    if (item == kSetOptionsItem) return kSetOptionsCommand;
    if (item == kStartItem) return kStartCommand;
    if (item == kStopItem) return kStopCommand;
    // "dwlover" ends here as well, so a client cannot queue an end-of-download report itself.
    return -1;
}

}  // namespace

// The records start with a valid header and a zero payload, so a Request before the first
// publication gets a well-formed answer.
DdeServer::DdeServer(RemoteHost& host, DdeOutlet& outlet, SchedulerPauses pauses)
    : host_(host),
      outlet_(outlet),
      current_{{kProgressItem, EmptyRecord(kProgressCode, kProgressLength)},
               {kDwlOverItem, EmptyRecord(kDwlOverCode, kDwlOverLength)},
               {kFlashInfosItem, EmptyRecord(kFlashInfosCode, kFlashInfosLength)}},
      scheduler_(*this, pauses) {}

// The thread calls this object's overrides, so it must end before any member goes.
DdeServer::~DdeServer() { scheduler_.Stop(); }

bool DdeServer::Connect(const std::string& client) {
    // A second Connect from the client that already holds the server is refused too.
    if (Connected() || client.empty() || !host_.AcceptsRemoteClient()) return false;
    client_ = client;
    remoteDownload_ = false;
    scheduler_.Start();
    host_.EnterRemoteMode();
    Log("client " + client + " connected");
    return true;
}

bool DdeServer::Disconnect(const std::string& client) { return Release(client, " disconnected"); }

void DdeServer::ClientLeft(const std::string& client) { Release(client, " left the bus"); }

// The scheduler stops before the mark is cleared: a start it was executing
// would set the mark again.
bool DdeServer::Release(const std::string& client, const char* how) {
    if (!Connected() || client != client_) return false;
    // `client` must not be a reference to client_ itself, since the event line below still needs
    // the name.
    client_.clear();
    scheduler_.Stop();
    remoteDownload_ = false;
    host_.LeaveRemoteMode();
    Log("client " + client + how);
    return true;
}

bool DdeServer::Poke(const std::string& client, const std::string& item, std::span<const std::uint8_t> record) {
    const int code = CommandOf(item);
    if (!Connected() || client != client_ || code < 0) return false;
    // True means queued, not carried out; a refused start is reported later as a "dwlover" record.
    return scheduler_.Queue(record, code);
}

DdeRecord DdeServer::Request(const std::string& item) const {
    auto found = current_.find(item);
    return found == current_.end() ? DdeRecord{} : found->second;
}

void DdeServer::PublishProgress() {
    if (!Connected() || !remoteDownload_) return;
    const std::vector<PortProgress> running = host_.RunningProgress();
    // ProgressRecords would turn an empty list into a count-0 record; returning here keeps the
    // last published one for Request.
    if (running.empty()) return;
    // Each record replaces the one before it: with 70 numbered ports both are advised, and Request
    // then returns the second, with 6 pairs.
    for (DdeRecord& record : ProgressRecords(running)) Publish(kProgressItem, std::move(record));
}

void DdeServer::DownloadEnded(const std::string& port, std::int32_t code) {
    const int number = PortNumberOf(port);
    if (!remoteDownload_ || number <= 0) return;
    Log(port + " ended [" + std::to_string(code) + "]");
    // Goes through the queue, not straight to the client, so the report follows the commands
    // already waiting.
    scheduler_.Queue(DwlOverRecord(number, code), kEndOfDownloadCommand);
}

void DdeServer::FlashInfoFound(const std::string& port, const std::string& flashName, std::uint32_t sizeKb) {
    const int number = PortNumberOf(port);
    if (!remoteDownload_ || number <= 0) return;
    DdeRecord record = FlashInfosRecord(number, flashName, sizeKb);
    // Bypasses the queue, so it can overtake an end-of-download report still waiting there. The
    // lambda owns a copy because it runs after this call has returned.
    outlet_.PostToMain([this, record] { Publish(kFlashInfosItem, record); });
}

void DdeServer::SetOptions(const DdeRecord& setopt) {
    const auto record = ParseSetOptions(setopt);
    if (!record) return;
    const std::string port = options_.Store(*record);
    Log("options stored for " + port);
    // The host hears of stored options on the main thread, but its start and stop calls below run
    // on the scheduler thread.
    outlet_.PostToMain([this, port] { host_.RemoteOptionsStored(port); });
}

void DdeServer::StartDownload(const DdeRecord& startdwl) {
    const auto number = ParsePortCommand(startdwl);
    if (!number) return;
    // Set before the host starts the job, because a download that ends at once on another thread
    // would otherwise have its report dropped. It stays set after a refusal.
    remoteDownload_ = true;
    const std::string port = PortNameOf(*number);
    const std::int32_t refusal = host_.StartRemoteDownload(port, options_.JobFor(port));
    if (refusal == 0) {
        Log("start on " + port);
        return;
    }
    Log("start on " + port + " refused [" + std::to_string(refusal) + "]");
    // The refusal takes the form of an ended download: port 3 refused with 7 gives a record with 3
    // at byte 20 and 7 at byte 21.
    scheduler_.Queue(DwlOverRecord(*number, refusal), kEndOfDownloadCommand);
}

void DdeServer::StopDownload(const DdeRecord& stopdwl) {
    const auto number = ParsePortCommand(stopdwl);
    if (!number) return;
    Log("stop on " + PortNameOf(*number));
    // The mark stays set, so the end of the stopped download can still be reported.
    host_.StopRemoteDownload(PortNameOf(*number));
}

void DdeServer::EndOfDownload(const DdeRecord& dwlover) {
    outlet_.PostToMain([this, dwlover] { Publish(kDwlOverItem, dwlover); });
}

void DdeServer::Publish(const std::string& item, DdeRecord record) {
    // Stored before the signal goes out, so a client that answers it with a Request gets this
    // record. The map has no lock because it is used only on the main thread.
    current_[item] = record;
    outlet_.Advise(item, record);
}

void DdeServer::Log(const std::string& line) const {
    // Called from several threads without a lock, hence the rule that log_ is set before a client
    // connects.
    if (log_) log_(line);
}

}  // namespace ostrel::classic
