// How the pages show and read addresses and sizes: "0x%08X", read back as
// hexadecimal with an optional "0x" (text that is not hexadecimal reads as 0).
#pragma once

#include <QString>
#include <cstdint>

namespace ostrel {

inline QString HexText(std::uint32_t value) {
    return "0x" + QString::number(value, 16).rightJustified(8, '0').toUpper();
}

inline std::uint32_t ReadHex(const QString& text) {
    QString digits = text.trimmed();
    if (digits.startsWith("0x", Qt::CaseInsensitive)) digits = digits.mid(2);
    bool ok = false;
    const std::uint32_t value = digits.toUInt(&ok, 16);
    return ok ? value : 0;
}

}  // namespace ostrel
