// How the monitoring panel writes its figures.
#pragma once

#include <QString>
#include <cstdint>

namespace ostrel {

// A size in bytes as whole kibibytes, "%u Ko"; empty for 0, which means
// that the size is not known yet.
inline QString SizeText(std::int32_t bytes) {
    return bytes == 0 ? QString() : QString::number(static_cast<std::uint32_t>(bytes) / 1024) + " Ko";
}

inline QString RateText(std::uint32_t bytesPerSecond) { return QString::number(bytesPerSecond) + " Bytes/s"; }

inline QString ElapsedText(std::int64_t elapsedMs) { return QString::number(elapsedMs / 1000) + " s"; }

}  // namespace ostrel
