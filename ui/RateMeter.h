// The transfer rate of the monitoring panel: sampled when more than 2500 ms
// passed since the last sample, and shown as 0 when it is outside what the
// serial line can carry (above its nominal rate or below a hundredth of it).
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace ostrel {

class RateMeter {
public:
    static constexpr std::int64_t kSamplePeriodMs = 2500;

    explicit RateMeter(std::uint32_t nominalRate = 0) : nominal_(nominalRate) {}

    // The rate to show at `elapsedMs` after the start with `bytes` sent.
    std::uint32_t Sample(std::int64_t elapsedMs, std::int64_t bytes) {
        if (elapsedMs - sampleTime_ > kSamplePeriodMs) {
            rate_ = static_cast<std::uint32_t>((bytes - sampleBytes_) * 1000 / (elapsedMs - sampleTime_));
            sampleTime_ = elapsedMs;
            sampleBytes_ = bytes;
        }
        if (bytes == 0) rate_ = 0;
        return rate_ > nominal_ || rate_ < nominal_ / 100 ? 0 : rate_;
    }

private:
    std::uint32_t nominal_;
    std::int64_t sampleTime_ = 0;
    std::int64_t sampleBytes_ = 0;
    std::uint32_t rate_ = 0;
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
