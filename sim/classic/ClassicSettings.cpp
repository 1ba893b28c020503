#include "sim/classic/ClassicSettings.h"

#include <cstdlib>
#include <sstream>

#include "sim/core/Options.h"

namespace ostrel::sim::classic {

namespace {

// An absent option counts as success and keeps the default in value. Parsing goes through 64 bits
// so that 0x100000000 is refused instead of wrapping to 0.
bool size32(const ModuleConfig& config, const char* name, std::uint32_t& value, std::string& error) {
    const std::string* text = config.setting(name);
    if (text == nullptr) return true;
    std::uint64_t size = 0;
    if (!parseSize(*text, size) || size > 0xFFFFFFFFull) {
        error = std::string("--") + name + " \"" + *text + "\": expected a number or size (like 64K, 0x1000)";
        return false;
    }
    value = static_cast<std::uint32_t>(size);
    return true;
}

bool readCpu(const ModuleConfig& config, ClassicSettings& settings, std::string& error) {
    const std::string* text = config.setting("classic-cpu");
    if (text == nullptr) return true;
    static const std::pair<const char*, Cpu> names[] = {{"1", Cpu::Hornbeam}, {"hornbeam", Cpu::Hornbeam},
                                                        {"2", Cpu::Linden},   {"linden", Cpu::Linden},
                                                        {"3", Cpu::Spruce},   {"spruce", Cpu::Spruce}};
    for (const auto& [name, cpu] : names) {
        if (*text == name) {
            settings.cpu = cpu;
            return true;
        }
    }
    error = "--classic-cpu \"" + *text + "\": expected hornbeam (1), linden (2) or spruce (3)";
    return false;
}

bool readVersion(const ModuleConfig& config, ClassicSettings& settings, std::string& error) {
    const std::string* text = config.setting("classic-version");
    if (text == nullptr) return true;
    std::stringstream stream(*text);
    std::string part;
    std::size_t i = 0;
    while (std::getline(stream, part, '.')) {
        char* end = nullptr;
        // Base 0 lets a part be decimal, hex with 0x or octal with a leading 0, so 010 reads as 8.
        // An empty part, as in 1..0.1, needs its own test because strtoul gives 0 for it with no
        // leftover text.
        const unsigned long value = std::strtoul(part.c_str(), &end, 0);
        if (i >= 4 || part.empty() || *end != '\0' || value > 255) break;
        settings.version[i++] = static_cast<std::uint8_t>(value);
    }
    if (i == 4 && stream.eof()) return true;
    error = "--classic-version \"" + *text + "\": expected four numbers 0..255 like 1.0.0.1";
    return false;
}

// ADDRESS+SIZE inside the flash.
bool readArea(const ModuleConfig& config, const char* name, FlashArea& area, std::string& error) {
    const std::string* text = config.setting(name);
    if (text == nullptr) return true;
    const auto plus = text->find('+');
    std::uint64_t address = 0, size = 0;
    // The missing plus must be tested first: npos + 1 is 0, so the second substr would otherwise
    // take the whole text.
    if (plus == std::string::npos || !parseSize(text->substr(0, plus), address) ||
        !parseSize(text->substr(plus + 1), size) || address + size > config.flashSize) {
        error = std::string("--") + name + " \"" + *text + "\": expected ADDRESS+SIZE inside the flash";
        return false;
    }
    area = {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(size)};
    return true;
}

bool readPrograms(const ModuleConfig& config, ClassicSettings& settings, std::string& error) {
    const std::pair<const char*, boot::ProgramKind> options[] = {
        {"classic-downloader", boot::ProgramKind::Downloader}, {"classic-ram-app", boot::ProgramKind::RamApplication}};
    for (const auto& [name, kind] : options) {
        auto it = config.settings.find(name);
        if (it == config.settings.end()) continue;
        for (const auto& path : it->second) {
            Bytes bytes;
            if (!boot::readWholeFile(path, bytes, error)) {
                error = std::string("--") + name + ": " + error;
                return false;
            }
            settings.programs.add({kind, path, std::move(bytes)});
        }
    }
    return true;
}

bool readFaults(const ModuleConfig& config, ClassicSettings& settings, std::string& error) {
    auto it = config.settings.find("classic-fault");
    if (it == config.settings.end()) return true;
    for (const auto& text : it->second) {
        if (!settings.faults.add(text, error)) return false;
    }
    return true;
}

bool checkFlash(const ModuleConfig& config, std::string& error) {
    const std::uint32_t units = config.flashSize / FLASH_UNIT;
    // The division rounds down, so the remainder is tested too. 1M gives 4 units; 64M gives 256,
    // one more than a byte can hold.
    if (config.flashSize % FLASH_UNIT == 0 && units >= 1 && units <= 255) return true;
    error = "--flash-size: the classic module reports its flash in units of 256K, from 256K to 255 units; got " +
            std::to_string(config.flashSize) + " bytes";
    return false;
}

}  // namespace

bool readClassicSettings(const ModuleConfig& config, ClassicSettings& settings, std::string& error) {
    const std::uint32_t eighth = config.flashSize / 8;
    settings.customization = {config.flashSize - eighth, eighth};
    settings.objects = {config.flashSize - 2 * eighth, eighth};
    std::uint32_t eraseTime = static_cast<std::uint32_t>(settings.eraseTime.count());
    std::uint32_t noSpaceError = settings.noSpaceError;
    if (!checkFlash(config, error) || !readCpu(config, settings, error) || !readVersion(config, settings, error) ||
        !size32(config, "classic-sector-size", settings.sectorSize, error) ||
        !size32(config, "classic-erase-time", eraseTime, error) ||
        !size32(config, "classic-no-space-error", noSpaceError, error) ||
        !size32(config, "classic-upload-block", settings.uploadBlock, error) ||
        !readArea(config, "classic-objects-area", settings.objects, error) ||
        !readArea(config, "classic-custo-area", settings.customization, error) ||
        !readPrograms(config, settings, error) || !readFaults(config, settings, error)) {
        return false;
    }
    if (settings.sectorSize == 0 || settings.uploadBlock == 0 || settings.uploadBlock > 0xFFFF || noSpaceError > 0xFF) {
        error =
            "--classic-sector-size, --classic-upload-block (1..65535) and --classic-no-space-error (0..255) "
            "are out of range";
        return false;
    }
    settings.eraseTime = Milliseconds(eraseTime);
    settings.noSpaceError = static_cast<std::uint8_t>(noSpaceError);
    settings.needsFf = config.setting("classic-needs-ff") != nullptr;
    settings.unknownFlash = config.setting("classic-unknown-flash") != nullptr;
    return true;
}

}  // namespace ostrel::sim::classic
