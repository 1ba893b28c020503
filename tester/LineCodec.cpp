#include "tester/LineCodec.h"

#include <stdexcept>

namespace ostrel::tamsic {

namespace {

// Qt reaches code page 936 through ICU under this name.
constexpr const char* kCodePage = "GBK";

}  // namespace

LineCodec::LineCodec() : encoder_(kCodePage), decoder_(kCodePage) {
    if (!encoder_.isValid() || !decoder_.isValid()) {
        throw std::runtime_error("this Qt build has no converter for code page 936 (GBK)");
    }
}

QByteArray LineCodec::Encode(const QString& text) { return encoder_.encode(text); }

QString LineCodec::Decode(const std::string& line) {
    return decoder_.decode(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
}

}  // namespace ostrel::tamsic
