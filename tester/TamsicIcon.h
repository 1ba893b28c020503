// The console's window icon, drawn rather than loaded so that no file has
// to lie beside the program: a modem with its signal bars.
#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace ostrel::tamsic {

inline QIcon TamsicIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x7f, 0x3f));
    painter.drawRoundedRect(4, 4, 56, 56, 10, 10);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(12, 38, 40, 14, 3, 3);
    for (int bar = 0; bar < 4; ++bar) painter.drawRect(16 + bar * 9, 30 - bar * 6, 6, 6 + bar * 6);
    return QIcon(pixmap);
}

}  // namespace ostrel::tamsic
