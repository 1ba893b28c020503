#include "package/interp/DefaultPackage.h"

#include "package/binary/TargetMedia.h"
#include "package/interp/BinaryHeaderInfo.h"
#include "core/FileNames.h"

namespace ostrel {
namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string EraseLines(const JobContext& options) {
    // A whole erase stands alone: the partial erases are left out even when their options are set.
    if (options.eraseWholeFlash) return "exec: ERASE_WHOLE \"Erasing the whole flash memory\";\n";
    std::string lines;
    if (options.eraseObjects) lines += "exec: ERASE_OBJ \"Erasing the applicative data\";\n";
    if (options.eraseCustomization) lines += "exec: ERASE_CUSTO \"Erasing the customisation files\";\n";
    if (options.eraseEmbrio) lines += "exec: ERASE_EMB \"Erasing the Embrio application\";\n";
    return lines;
}

std::string EepromLine(const JobContext& options) {
    if (options.eepromFiles.empty()) return {};
    std::string line = "eeprom: ";
    // All files share one statement, so a and b give eeprom: "a", "b"; with the comma only between
    // names.
    for (std::size_t i = 0; i < options.eepromFiles.size(); ++i) {
        if (i > 0) line += ", ";
        line += Quoted(options.eepromFiles[i]);
    }
    return line + ";\n";
}

// The plugins that the binaries' target media need, then the binaries.
std::string BinaryLines(const JobContext& options, BinaryHeaderReader& headers) {
    if (options.hasPackageFile || options.binFiles.empty()) return {};
    bool gps = false;
    bool nand = false;
    for (const std::string& name : options.binFiles) {
        const BinaryHeaderInfo header = headers.read(ListedFilePath(options.workingDir, name));
        if (!header.opened || !header.hasHeader) continue;
        gps = gps || header.medium == kMediumGps;
        nand = nand || header.medium == kMediumNandFlash;
    }
    std::string lines;
    if (gps) lines += "file: \"builtin:gps_dwlder.plg\";\nfile: \"builtin:gps_hazel.plg\";\n";
    if (nand) lines += "file: \"builtin:nand_wren2.plg\";\n";
    for (const std::string& name : options.binFiles) lines += "file: " + Quoted(name) + ";\n";
    return lines;
}

}  // namespace

std::string GenerateDefaultPackage(const JobContext& options, BinaryHeaderReader& headers) {
    std::string text = "corvane package[1.0] named \"default\"\n{\n";
    text += EraseLines(options);
    text += EepromLine(options);
    text += BinaryLines(options, headers);
    for (const std::string& name : options.cusFiles) text += "file: " + Quoted(name) + ";\n";
    if (!options.doNotSendTerminalData) text += "exec: FLASH_REMAP \"Commiting the changes in flash memory\";\n";
    if (options.waitReset) text += "exec: RESET_FWARE;\n";
    return text + "}\n";
}

}  // namespace ostrel
