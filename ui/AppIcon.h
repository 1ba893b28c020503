// The program's icon, drawn rather than loaded so that the window, the
// notification icon and the About box need no file beside the program.
#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace ostrel {

inline QIcon AppIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x5f, 0x9f));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(4, 4, 56, 56, 10, 10);
    painter.setBrush(Qt::white);
    // A chip with an arrow into it: firmware going into a module.
    painter.drawRect(18, 30, 28, 22);
    painter.drawPolygon(QPolygon({QPoint(32, 28), QPoint(22, 16), QPoint(28, 16), QPoint(28, 8), QPoint(36, 8),
                                  QPoint(36, 16), QPoint(42, 16)}));
    return QIcon(pixmap);
}

}  // namespace ostrel
