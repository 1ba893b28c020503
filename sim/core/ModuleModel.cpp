/*
 * Keeps a simulated module's memory in RAM and saves it as files. The flash starts erased, as 0xFF
 * bytes, and is then changed in place within its configured size. Saving puts the flash, EEPROM
 * parameters, command log and each extension medium in files that share a stem, and leaves the
 * model as it was.
 */
#include "sim/core/ModuleModel.h"

#include "sim/core/Hex.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace ostrel::sim {

// An image shorter than the flash leaves the rest erased; a longer one is cut at the flash size.
ModuleModel::ModuleModel(const ModuleConfig& config) : config_(config), flash_(config.flashSize, 0xFF) {
    if (const auto& image = config.flashImage) {
        std::copy_n(image->begin(), std::min(image->size(), flash_.size()), flash_.begin());
    }
}

// Unlike the other constructor, this one ignores flashImage, so a successor starts with blank
// flash.
ModuleModel::ModuleModel(const ModuleConfig& config, std::uint32_t serial)
    : config_(config), flash_(config.flashSize, 0xFF), serial_(serial) {}

bool ModuleModel::writeFlash(std::uint32_t address, const std::uint8_t* bytes, std::size_t count) {
    // Subtracting avoids an overflowing address + count. With 0x400000 bytes of flash, 0x10 bytes
    // at 0x3FFFF0 fit and 0x11 are refused whole.
    if (address > flash_.size() || count > flash_.size() - address) return false;
    std::copy(bytes, bytes + count, flash_.begin() + address);
    return true;
}

void ModuleModel::eraseFlash(std::uint32_t address, std::uint32_t size) {
    if (address >= flash_.size()) return;
    // A range past the end is clipped, not refused: 0x20000 bytes from 0x3F0000 in a 0x400000
    // flash erase only the last 0x10000.
    const std::size_t end = std::min<std::size_t>(flash_.size(), std::size_t{address} + size);
    std::fill(flash_.begin() + address, flash_.begin() + static_cast<std::ptrdiff_t>(end), 0xFF);
}

bool ModuleModel::acceptsMedium(std::uint32_t medium) const {
    return std::find(config_.media.begin(), config_.media.end(), medium) != config_.media.end();
}

std::vector<ModuleVariable> ModuleModel::variables() const {
    std::vector<ModuleVariable> list = {
        {"FLASH_NAME", false, 0, config_.flashName},
        {"FLASH_SIZE", true, config_.flashSize, {}},
        {"FLASH_ID", true, config_.flashId, {}},
        {"RAM_SIZE", true, config_.ramSize, {}},
    };
    list.insert(list.end(), config_.extraVariables.begin(), config_.extraVariables.end());
    // The serial is listed only when modules are swapped.
    if (config_.swapGapMs) list.push_back({"MODULE_SERIAL", false, 0, std::to_string(serial_)});
    return list;
}

namespace {

bool writeFile(const std::filesystem::path& path, const void* data, std::size_t size, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

bool ModuleModel::writeFiles(const std::string& directory, const std::string& stem, std::string& error) const {
    const std::filesystem::path dir(directory);
    std::error_code ec;
    // The error code keeps this from throwing; without a directory the first writeFile fails and
    // reports it.
    std::filesystem::create_directories(dir, ec);

    std::string eepromText;
    char id[16];
    for (const auto& p : eeprom_) {
        std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(p.identifier));
        eepromText += std::string(id) + " " + toHex(p.data) + "\n";
    }
    std::string commands;
    for (const auto& line : commandLog_) commands += line + "\n";

    // Stops at the first failure, so error names that file; those already written stay.
    bool ok = writeFile(dir / (stem + ".flash.bin"), flash_.data(), flash_.size(), error) &&
              writeFile(dir / (stem + ".eeprom.txt"), eepromText.data(), eepromText.size(), error) &&
              writeFile(dir / (stem + ".commands.txt"), commands.data(), commands.size(), error);
    for (const auto& [medium, image] : extensionMedia_) {
        std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(medium));
        ok = ok && writeFile(dir / (stem + ".medium-" + id + ".bin"), image.data(), image.size(), error);
    }
    return ok;
}

}  // namespace ostrel::sim
