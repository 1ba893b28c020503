// What the application tells the remote-control service about the
// downloads it runs, while a remote client has started one since it
// connected. Every call comes on the main thread.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::classic {

class RemoteEvents {
public:
    virtual ~RemoteEvents() = default;
    // A download on `port` ("COM3") ended with `code` (0 success).
    virtual void DownloadEnded(const std::string& port, std::int32_t code) = 0;
    // The download on `port` detected its flash: its name and size in KB.
    virtual void FlashInfoFound(const std::string& port, const std::string& flashName, std::uint32_t sizeKb) = 0;
};

}  // namespace ostrel::classic
