// The port and rate choices of a Download page, shared by both programs.
#pragma once

#include <QComboBox>
#include <string>

#include "core/Messages.h"
#include "settings/PortMap.h"

namespace ostrel {

inline constexpr const char* kLineRates[] = {"115200", "230400", "460800", "921600"};

// The ports that the module directory's port map offers, as "COM%d".
inline void FillPortList(QComboBox* box, const std::string& moduleDir) {
    box->clear();
    for (const std::string& name : PortMap(moduleDir).availablePorts())
        box->addItem("COM" + QString::number(PortNumberOf(name)));
}

inline void FillRateList(QComboBox* box) {
    for (const char* rate : kLineRates) box->addItem(rate);
}

}  // namespace ostrel
