// How the monitoring panel and the port list write their figures and results.
#pragma once

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QString>
#include <QStyle>
#include <cstdint>

namespace ostrel {

// A size in bytes as whole kibibytes, "%u Ko"; empty for 0, which means
// that the size is not known yet.
inline QString SizeText(std::int32_t bytes) {
    return bytes == 0 ? QString() : QString::number(static_cast<std::uint32_t>(bytes) / 1024) + " Ko";
}

inline QString RateText(std::uint32_t bytesPerSecond) { return QString::number(bytesPerSecond) + " Bytes/s"; }

inline QString ElapsedText(std::int64_t elapsedMs) { return QString::number(elapsedMs / 1000) + " s"; }

// How a passed or failed result looks, in the panel and in the port list.
inline QColor OutcomeColour(bool passed) { return passed ? QColor(0x1a, 0x7f, 0x37) : QColor(0xc0, 0x1c, 0x28); }
inline QIcon OutcomeIcon(bool passed) {
    return QApplication::style()->standardIcon(passed ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical);
}

}  // namespace ostrel
