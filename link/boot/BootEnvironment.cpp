#include "link/boot/BootEnvironment.h"

#include <chrono>
#include <thread>

namespace ostrel {

void BootEnvironment::sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void BootEnvironment::setStatus(const std::string&) {}

std::uint32_t BootEnvironment::secondsSinceEpoch() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::uint32_t BootEnvironment::tickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

BootEnvironment& BootEnvironment::system() {
    static BootEnvironment system;
    return system;
}

}  // namespace ostrel
