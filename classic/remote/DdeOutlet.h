// How the remote-control server reaches its client and the main thread:
// the bus side implements it.
#pragma once

#include <functional>
#include <string>

#include "classic/remote/DdeRecords.h"

namespace ostrel::classic {

class DdeOutlet {
public:
    virtual ~DdeOutlet() = default;
    // Main thread. The item's record changed: tell the client when it
    // advises the item.
    virtual void Advise(const std::string& item, const DdeRecord& record) = 0;
    // Any thread. Runs `call` later on the main thread, in posting order.
    virtual void PostToMain(std::function<void()> call) = 0;
};

}  // namespace ostrel::classic
