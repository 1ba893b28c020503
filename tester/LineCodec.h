// The console's texts and the modem's line speak code page 936: what the
// user types is encoded to it before it goes out, and what arrives is
// decoded from it before it is shown.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <string>

namespace ostrel::tamsic {

class LineCodec {
public:
    LineCodec();

    QByteArray Encode(const QString& text);
    // Decodes one received line. A double-byte character cut at the end of
    // a full line buffer is kept and completed by the next line.
    QString Decode(const std::string& line);

private:
    QStringEncoder encoder_;
    QStringDecoder decoder_;
};

}  // namespace ostrel::tamsic
