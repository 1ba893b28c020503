// The transfer rate of the monitoring panel: sampled when more than 2500 ms
// passed since the last sample, and shown as 0 when it is outside what the
// serial line can carry (above its nominal rate or below a hundredth of it).
// The first sample begins with the first byte: the boot before it sends no
// data, and counting it would show a fraction of the line's real pace for
// the first seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <string>

namespace ostrel {

class RateMeter {
public:
    static constexpr std::int64_t kSamplePeriodMs = 2500;

    explicit RateMeter(std::uint32_t nominalRate = 0) : nominal_(nominalRate) {}

    // The rate to show at `elapsedMs` after the start with `bytes` sent.
    std::uint32_t Sample(std::int64_t elapsedMs, std::int64_t bytes) {
        if (bytes == 0) {
            sampleTime_ = elapsedMs;
            rate_ = 0;
            return 0;
        }
        if (elapsedMs - sampleTime_ > kSamplePeriodMs) {
            rate_ = static_cast<std::uint32_t>((bytes - sampleBytes_) * 1000 / (elapsedMs - sampleTime_));
            sampleTime_ = elapsedMs;
            sampleBytes_ = bytes;
        }
        return rate_ > nominal_ || rate_ < nominal_ / 100 ? 0 : rate_;
    }

private:
    std::uint32_t nominal_;
    std::int64_t sampleTime_ = 0;
    std::int64_t sampleBytes_ = 0;
    std::uint32_t rate_ = 0;
};

// One meter per port, each measuring from the moment its port was first
// sampled.
class PortRates {
public:
    std::uint32_t Sample(const std::string& port, std::int64_t bytes, std::uint32_t nominalRate) {
        const auto now = std::chrono::steady_clock::now();
        auto [entry, fresh] = meters_.try_emplace(port, Meter{now, RateMeter(nominalRate)});
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - entry->second.started);
        return entry->second.rate.Sample(elapsed.count(), bytes);
    }
    void Clear() { meters_.clear(); }

private:
    struct Meter {
        std::chrono::steady_clock::time_point started;
        RateMeter rate;
    };
    std::map<std::string, Meter> meters_;
};

// The nominal rate of a rate setting ("115200"); 0 when it is no number.
inline std::uint32_t NominalRateOf(const std::string& rate) {
    try {
        return static_cast<std::uint32_t>(std::stoul(rate));
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace ostrel
