// ostrel-sample: writes the sample package that the demo downloads into a
// directory: a binary package with its 128-byte header, an EEPROM
// parameter file, and a package archive holding both with the package
// text "control" that names them.
//
//   ostrel-sample DIRECTORY
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "package/archive/pack/QpfPack.h"

namespace {

constexpr std::uint32_t kImageSize = 64 * 1024;
constexpr std::uint32_t kStartAddress = 0x10000;
constexpr std::uint16_t kHeaderVersion = 258;  // a header without check value
constexpr std::uint32_t kNoTrailer = 1;

void PutLittleEndian(std::vector<char>& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Header, then a counting pattern that makes misplaced bytes easy to spot.
std::vector<char> BinaryPackage() {
    std::vector<char> bytes(128 + kImageSize);
    bytes[0] = 'Q';
    bytes[1] = 'X';
    PutLittleEndian(bytes, 2, kHeaderVersion, 2);
    PutLittleEndian(bytes, 4, kImageSize, 4);
    PutLittleEndian(bytes, 32, kStartAddress, 4);
    PutLittleEndian(bytes, 36, kNoTrailer, 4);
    for (std::uint32_t i = 0; i < kImageSize; ++i) bytes[128 + i] = static_cast<char>((i * 7 + (i >> 8)) & 0xFF);
    return bytes;
}

const char* const kParameters =
    "WX 300 4 0\n"
    "1 -2 %s8\n"
    "513 %u16\n";

const char* const kControl =
    "corvane package[1.0] named \"sample\"\n"
    "{\n"
    "exec: ERASE_OBJ \"Erasing the applicative data\";\n"
    "eeprom: \"sample.e2p\";\n"
    "file: \"sample.qpb\";\n"
    "exec: FLASH_REMAP \"Commiting the changes in flash memory\";\n"
    "}\n";

bool Write(const std::filesystem::path& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(data, static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ostrel-sample DIRECTORY\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::vector<char> qpb = BinaryPackage();
    const std::string parameters = kParameters, control = kControl;
    if (!Write(dir / "sample.qpb", qpb.data(), qpb.size()) ||
        !Write(dir / "sample.e2p", parameters.data(), parameters.size()) ||
        !Write(dir / "control", control.data(), control.size())) {
        std::cerr << "ostrel-sample: cannot write into " << dir << "\n";
        return 1;
    }
    return ostrel::QpfPack({(dir / "sample.qpk").string(), "control=" + (dir / "control").string(),
                            (dir / "sample.qpb").string(), (dir / "sample.e2p").string()},
                           std::cerr);
}
