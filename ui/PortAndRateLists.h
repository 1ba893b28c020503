// The port and rate choices of a Download page, shared by both programs.
#pragma once

#include <QComboBox>
#include <algorithm>
#include <string>

#include "core/Messages.h"
#include "serial/PortListing.h"
#include "settings/PortMap.h"

namespace ostrel {

inline constexpr const char* kLineRates[] = {"115200", "230400", "460800", "921600"};

// The ports that the module directory's port map offers, each shown with
// where it leads ("COM3  /dev/ttyUSB0  FT232R USB UART A1B2C3"), then the
// serial devices that no port maps. An item's data is what the port setting
// keeps: "COMn", or the device's stable path.
inline void FillPortList(QComboBox* box, const std::string& moduleDir) {
    box->clear();
    const PortMap map(moduleDir);
    const std::vector<PortEntry> found = ListPorts(map, DeviceRoots::fromEnvironment());
    for (const std::string& name : map.availablePorts()) {
        const auto entry = std::find_if(found.begin(), found.end(), [&](const PortEntry& e) { return e.port == name; });
        const std::string label = entry != found.end() ? PortLabel(*entry) : name + "  " + map.resolve(name);
        box->addItem(QString::fromStdString(label), QString::fromStdString(name));
    }
    for (const PortEntry& entry : found) {
        if (!entry.port.empty()) continue;
        box->addItem(QString::fromStdString(PortLabel(entry)), QString::fromStdString(StablePath(entry)));
        box->setItemData(box->count() - 1, QString::fromStdString(StablePath(entry)), Qt::ToolTipRole);
    }
}

// Selects the item of a port setting; none when the list does not offer it.
inline void SelectPort(QComboBox* box, const std::string& port) {
    box->setCurrentIndex(box->findData(QString::fromStdString(port)));
}

inline std::string SelectedPort(const QComboBox* box) { return box->currentData().toString().toStdString(); }

inline void FillRateList(QComboBox* box) {
    for (const char* rate : kLineRates) box->addItem(rate);
}

}  // namespace ostrel
