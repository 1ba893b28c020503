#include "automation/ClientObjects.h"

namespace ostrel {

int ClientObjects::Create(const std::string& client) {
    // The counter only goes up, so a released number is not given out again.
    byClient_[client].insert(++lastNumber_);
    return lastNumber_;
}

bool ClientObjects::Release(const std::string& client, int object) {
    auto entry = byClient_.find(client);
    if (entry == byClient_.end() || entry->second.erase(object) == 0) return false;
    // An entry with no objects is removed, which keeps HasClient true only for clients that still
    // hold one.
    if (entry->second.empty()) byClient_.erase(entry);
    return true;
}

std::vector<int> ClientObjects::ReleaseAll(const std::string& client) {
    auto entry = byClient_.find(client);
    if (entry == byClient_.end()) return {};
    std::vector<int> released(entry->second.begin(), entry->second.end());
    byClient_.erase(entry);
    return released;
}

bool ClientObjects::Exists(int object) const {
    for (const auto& [client, objects] : byClient_)
        if (objects.count(object)) return true;
    return false;
}

bool ClientObjects::Holds(const std::string& client, int object) const {
    auto entry = byClient_.find(client);
    return entry != byClient_.end() && entry->second.count(object) > 0;
}

std::vector<int> ClientObjects::ObjectsOf(const std::string& client) const {
    auto entry = byClient_.find(client);
    if (entry == byClient_.end()) return {};
    return {entry->second.begin(), entry->second.end()};
}

std::vector<int> ClientObjects::Objects() const {
    std::set<int> all;
    for (const auto& [client, objects] : byClient_) all.insert(objects.begin(), objects.end());
    return {all.begin(), all.end()};
}

}  // namespace ostrel
