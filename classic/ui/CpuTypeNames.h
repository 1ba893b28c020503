// The names of the classic CPU types, by their number in the settings.
#pragma once

#include <QString>

namespace ostrel::classic {

inline constexpr const char* kCpuTypeNames[] = {"AutoDetect", "Hornbeam", "Linden", "Spruce"};

// The name of a CPU type number; the number itself when it has no name.
inline QString CpuTypeName(int cpuType) {
    if (cpuType >= 0 && cpuType < static_cast<int>(std::size(kCpuTypeNames))) return kCpuTypeNames[cpuType];
    return QString::number(cpuType);
}

}  // namespace ostrel::classic
