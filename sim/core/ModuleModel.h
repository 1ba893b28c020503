// What a simulated module remembers: its flash and extension media, its RAM
// size, the EEPROM parameters it was given, the variables it reports and a
// log of the commands it ran. Every personality of the module shares it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/core/ModuleConfig.h"
#include "sim/rfc2217/SerialLineState.h"

namespace ostrel::sim {

using Bytes = std::vector<std::uint8_t>;

struct EepromParameter {
    std::uint32_t identifier = 0;
    Bytes data;
};

class ModuleModel {
public:
    explicit ModuleModel(const ModuleConfig& config);
    // The serial-th module of a line of swapped modules (from 1): its flash
    // starts erased.
    ModuleModel(const ModuleConfig& config, std::uint32_t serial);
    std::uint32_t serial() const { return serial_; }

    const ModuleConfig& config() const { return config_; }

    // Flash, erased to 0xFF. Writes past the end are refused (false).
    Bytes& flash() { return flash_; }
    const Bytes& flash() const { return flash_; }
    bool writeFlash(std::uint32_t address, const std::uint8_t* bytes, std::size_t count);
    void eraseFlash(std::uint32_t address, std::uint32_t size);

    bool acceptsMedium(std::uint32_t medium) const;
    // Media from 0x1000000 up (0xFFFFFFFF excepted) are not the module's flash.
    static bool isExtensionMedium(std::uint32_t medium) { return medium >= 0x1000000u && medium != 0xFFFFFFFFu; }
    Bytes& extensionMedium(std::uint32_t medium) { return extensionMedia_[medium]; }
    const std::map<std::uint32_t, Bytes>& extensionMedia() const { return extensionMedia_; }

    std::vector<EepromParameter>& eeprom() { return eeprom_; }
    const std::vector<EepromParameter>& eeprom() const { return eeprom_; }

    // The variables reported to the host, in order.
    std::vector<ModuleVariable> variables() const;

    void logCommand(const std::string& line) { commandLog_.push_back(line); }

    // Stop bits of the UART of the program a boot ROM started (the ROM of
    // some families hands its line over with two).
    std::uint8_t programStopBits() const { return programStopBits_; }
    void setProgramStopBits(std::uint8_t stopBits) { programStopBits_ = stopBits; }
    const std::vector<std::string>& commandLog() const { return commandLog_; }

    // Writes <stem>.flash.bin, <stem>.eeprom.txt, <stem>.commands.txt and one
    // <stem>.medium-<id>.bin per extension medium into the directory.
    bool writeFiles(const std::string& directory, const std::string& stem, std::string& error) const;

private:
    ModuleConfig config_;
    Bytes flash_;
    std::map<std::uint32_t, Bytes> extensionMedia_;
    std::vector<EepromParameter> eeprom_;
    std::vector<std::string> commandLog_;
    std::uint8_t programStopBits_ = stopsize::ONE;
    std::uint32_t serial_ = 1;
};

}  // namespace ostrel::sim
