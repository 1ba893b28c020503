#include "tester/ErrorLog.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace ostrel::tamsic {

std::string SerialErrorLogPath() {
    std::filesystem::path base;
    // A variable that is set but empty counts as unset and falls through to the next choice.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "state";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return (base / "tamsic" / "serial_err.txt").string();
}

namespace {

std::string SystemText(int code) {
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may or may not be in `buffer`.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return std::string(text) + "\n";
}

std::string LocalTimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d  %H:%M:%S", &local);
    return stamp;
}

}  // namespace

void LogSerialError(const std::string& step, int port, int code) {
    const std::string entry = "WARNING:  " + step + " Failed with the following error: \n" + SystemText(code) +
                              "Port: " + std::to_string(port) + "\n" + "Code: " + std::to_string(code) + "\n" +
                              LocalTimeStamp() + "\r\n";
    static std::mutex fileMutex;
    std::lock_guard lock(fileMutex);
    const std::filesystem::path path = SerialErrorLogPath();
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream(path, std::ios::binary | std::ios::app) << entry;
}

}  // namespace ostrel::tamsic
