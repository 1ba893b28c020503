// A small sysfs and /dev tree with the serial devices of a test bench:
// two USB adapters of different makers, a module on USB ACM, a ttyS port
// with a UART and one without, a virtual terminal, and stable links under
// dev/serial/ (one of them pointing nowhere). Removed with its folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace ostrel::test {

class FakeSerialTree {
public:
    static constexpr const char* kAdapterLink = "usb-Quellwerk_QW-Serial_QW0001-if00-port0";
    static constexpr const char* kUartLink = "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    static constexpr const char* kGoneLink = "usb-Gone_Adapter_X9-if00-port0";

    FakeSerialTree() : root_("serial-tree") {
        const std::string usb = "devices/pci0000:00/0000:00:14.0/usb1";
        UsbDevice(usb + "/1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A1B2C3");
        UsbPort("ttyUSB0", usb + "/1-1/1-1:1.0/ttyUSB0", "bus/usb-serial/drivers/ftdi_sio");
        UsbDevice(usb + "/1-2", "1a2b", "0c0d", "Quellwerk", "QW-Serial", "QW0001");
        UsbPort("ttyUSB1", usb + "/1-2/1-2:1.0/ttyUSB1", "bus/usb-serial/drivers/qw_serial");
        UsbDevice(usb + "/1-3", "1e0e", "9001", "Corvane", "Cellular Module", "");
        UsbPort("ttyACM0", usb + "/1-3/1-3:1.0", "bus/usb/drivers/cdc_acm");
        UsbPort("ttyS0", "devices/platform/serial8250", "bus/platform/drivers/serial8250");
        Write(sys() / "class/tty/ttyS0/type", "4\n");
        Write(sys() / "class/tty/ttyS1/type", "0\n");
        Link(sys() / "class/tty/ttyS1/device", sys() / "devices/platform/serial8250");
        Write(dev() / "ttyS1", "");
        std::filesystem::create_directories(sys() / "class/tty/tty0");
        Link(dev() / "serial/by-id" / kUartLink, "../../ttyUSB0");
        Link(dev() / "serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", "../../ttyUSB0");
        Link(dev() / "serial/by-id" / kAdapterLink, "../../ttyUSB1");
        Link(dev() / "serial/by-id" / kGoneLink, "../../ttyUSB7");
    }

    ~FakeSerialTree() {
        if (!installed_) return;
        ::unsetenv("OSTREL_SYSFS_ROOT");
        ::unsetenv("OSTREL_DEV_ROOT");
    }
    FakeSerialTree(const FakeSerialTree&) = delete;
    FakeSerialTree& operator=(const FakeSerialTree&) = delete;

    // Makes this process (and the programs it starts) look here for devices.
    void Install() {
        ::setenv("OSTREL_SYSFS_ROOT", sys().c_str(), 1);
        ::setenv("OSTREL_DEV_ROOT", dev().c_str(), 1);
        installed_ = true;
    }

    std::filesystem::path sys() const { return root_.path() / "sys"; }
    std::filesystem::path dev() const { return root_.path() / "dev"; }
    std::string devicePath(const std::string& name) const { return (dev() / name).string(); }
    std::string byId(const std::string& link) const { return (dev() / "serial/by-id" / link).string(); }

private:
    static void Write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    static void Link(const std::filesystem::path& link, const std::filesystem::path& to) {
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(to, link);
    }
    void UsbDevice(const std::string& at, const char* vid, const char* pid, const char* maker, const char* product,
                   const char* serial) {
        Write(sys() / at / "idVendor", std::string(vid) + "\n");
        Write(sys() / at / "idProduct", std::string(pid) + "\n");
        Write(sys() / at / "manufacturer", std::string(maker) + "\n");
        Write(sys() / at / "product", std::string(product) + "\n");
        if (*serial) Write(sys() / at / "serial", std::string(serial) + "\n");
    }
    // The class entry of a tty, its device folder and driver, and its node.
    void UsbPort(const std::string& name, const std::string& device, const std::string& driver) {
        std::filesystem::create_directories(sys() / device);
        std::filesystem::create_directories(sys() / driver);
        if (!std::filesystem::exists(sys() / device / "driver")) Link(sys() / device / "driver", sys() / driver);
        Link(sys() / "class/tty" / name / "device", sys() / device);
        Write(dev() / name, "");
    }

    TempDir root_;
    bool installed_ = false;
};

}  // namespace ostrel::test
