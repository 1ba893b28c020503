#include "automation/JobEventRoute.h"

#include <algorithm>

namespace ostrel {

void JobEventRoute::Started(const std::string& port, const std::string& client, bool portBusy) {
    if (portBusy)
        refusals_.emplace_back(port, client);
    else
        jobs_[port] = Job{client, std::nullopt, {}};
}

std::optional<std::string> JobEventRoute::ProgressDue(const std::string& port, int percent, std::int64_t bytes,
                                                      Clock::time_point now) {
    auto entry = jobs_.find(port);
    if (entry == jobs_.end()) return std::nullopt;
    Job& job = entry->second;
    const std::pair<int, std::int64_t> figures{percent, bytes};
    if (job.shown == figures || (job.shown && now - job.shownAt < kProgressInterval)) return std::nullopt;
    job.shown = figures;
    job.shownAt = now;
    return job.client;
}

std::optional<std::string> JobEventRoute::Ended(const std::string& port) {
    auto refusal = std::find_if(refusals_.begin(), refusals_.end(), [&](const auto& r) { return r.first == port; });
    if (refusal != refusals_.end()) {
        std::string client = refusal->second;
        refusals_.erase(refusal);
        return client;
    }
    auto entry = jobs_.find(port);
    if (entry == jobs_.end()) return std::nullopt;
    std::string client = entry->second.client;
    jobs_.erase(entry);
    return client;
}

void JobEventRoute::ClientLeft(const std::string& client) {
    std::erase_if(jobs_, [&](const auto& job) { return job.second.client == client; });
    std::erase_if(refusals_, [&](const auto& refusal) { return refusal.second == client; });
}

}  // namespace ostrel
