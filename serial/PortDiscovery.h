// The serial devices of this machine as sysfs describes them, found without
// opening any: USB serial and ACM devices, and ttyS ports whose UART type is
// not 0 (a ttyS without a UART behind it is only a placeholder). The roots
// of sysfs and of /dev are parameters so that a small fake tree can stand in
// for the machine's.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ostrel {

struct DeviceRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
    // The machine's roots; OSTREL_SYSFS_ROOT and OSTREL_DEV_ROOT name others.
    static DeviceRoots fromEnvironment();
};

struct UsbIdentity {
    std::string vid;  // four hex digits, as sysfs writes them
    std::string pid;
    std::string manufacturer;
    std::string product;
    std::string serial;
};

struct SerialDevice {
    std::string path;                  // <dev>/ttyUSB0
    std::string driver;                // ftdi_sio, cdc_acm, serial8250...
    std::optional<UsbIdentity> usb;    // for devices on USB
    std::vector<std::string> aliases;  // links under <dev>/serial/by-id and by-path, sorted
};

// In name order.
std::vector<SerialDevice> FindSerialDevices(const DeviceRoots& roots);

// Where a device link finally leads; empty when it leads nowhere.
std::string LinkTarget(const std::string& path);

}  // namespace ostrel
