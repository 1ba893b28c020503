// The automation objects that each client holds, by the client's unique bus
// name: a client that leaves the bus gives all of them back at once.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ostrel {

class ClientObjects {
public:
    // A new object for the client; numbers count from 1 for the process.
    int Create(const std::string& client);
    // False when the object is not one of the client's.
    bool Release(const std::string& client, int object);
    // Every object of the client, now released.
    std::vector<int> ReleaseAll(const std::string& client);
    bool Exists(int object) const;
    bool Holds(const std::string& client, int object) const;
    // The objects of one client, in the order they were created.
    std::vector<int> ObjectsOf(const std::string& client) const;
    bool HasClient(const std::string& client) const { return byClient_.count(client) > 0; }
    std::vector<int> Objects() const;

private:
    int lastNumber_ = 0;
    std::map<std::string, std::set<int>> byClient_;
};

}  // namespace ostrel
