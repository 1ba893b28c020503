#include "automation/DispatchArguments.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <cstring>
#include <limits>

namespace ostrel {
namespace {

bool IsInteger(const QVariant& v) {
    switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: return true;
        default: return false;
    }
}

// An integer as 32 bits: negative down to INT32_MIN, positive up to
// UINT32_MAX (the bits of an unsigned value, as addresses are passed).
std::optional<int> As32Bits(const QVariant& v) {
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (!IsInteger(v)) return std::nullopt;
    if (v.metaType().id() == QMetaType::ULongLong) {
        const qulonglong value = v.toULongLong();
        if (value > std::numeric_limits<quint32>::max()) return std::nullopt;
        return static_cast<int>(static_cast<quint32>(value));
    }
    const qlonglong value = v.toLongLong();
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<quint32>::max()) return std::nullopt;
    return static_cast<int>(static_cast<quint32>(value));
}

std::optional<QVariant> Convert(char type, const QVariant& v) {
    switch (type) {
        case 'i':
            if (auto bits = As32Bits(v)) return QVariant(*bits);
            return std::nullopt;
        case 'b':
            if (auto bits = As32Bits(v)) return QVariant(*bits != 0);
            return std::nullopt;
        case 's':
            if (v.metaType().id() == QMetaType::QString) return v;
            return std::nullopt;
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<QVariantList> DispatchArguments(const char* signature, const QVariantList& given) {
    // One letter stands for one argument, so a signature may hold only single-letter types.
    if (given.size() != static_cast<qsizetype>(std::strlen(signature))) return std::nullopt;
    QVariantList converted;
    for (qsizetype i = 0; i < given.size(); ++i) {
        auto value = Convert(signature[i], given[i]);
        if (!value) return std::nullopt;
        converted.push_back(*value);
    }
    return converted;
}

std::optional<QVariantList> VariantArray(const QVariant& argument) {
    if (argument.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const auto array = qvariant_cast<QDBusArgument>(argument);
    // Checked before beginArray, as the loop can only read variants. An empty array gives an empty
    // list, not nullopt.
    if (array.currentSignature() != QLatin1String("av")) return std::nullopt;
    QVariantList values;
    array.beginArray();
    while (!array.atEnd()) {
        QDBusVariant item;
        array >> item;
        values.push_back(item.variant());
    }
    array.endArray();
    return values;
}

}  // namespace ostrel
