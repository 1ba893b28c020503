// The notification-area icon of a window hidden there: the program's icon,
// the product name as tool tip (at most 63 characters), a menu to restore
// or exit; a double click restores, a single click does nothing.
#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>

#include "ui/AppIcon.h"

namespace ostrel {

// Whether the desktop has a notification area to hide a window into. Tests
// stand in for the desktop by replacing the probe.
inline std::function<bool()>& NotificationAreaProbe() {
    static std::function<bool()> probe = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return probe;
}

inline QSystemTrayIcon* NewNotificationIcon(QWidget* window, const QString& productName, std::function<void()> restore,
                                            std::function<void()> exit) {
    auto* tray = new QSystemTrayIcon(AppIcon(), window);
    tray->setObjectName("tray");
    tray->setToolTip(productName.left(63));
    auto* menu = new QMenu(window);
    menu->addAction("&Restore", window, restore);
    menu->addAction("E&xit", window, std::move(exit));
    tray->setContextMenu(menu);
    QObject::connect(tray, &QSystemTrayIcon::activated, window,
                     [restore = std::move(restore)](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::DoubleClick) restore();
                     });
    tray->show();
    return tray;
}

}  // namespace ostrel
