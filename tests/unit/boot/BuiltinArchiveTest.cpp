// The builtin archive that the build packs beside the programs: a
// downloader and an uploader for every row of the downloader table, and the
// plugins that generated packages name, with headers the plugin step reads.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/command/PluginHeader.h"
#include "link/cpu/CpuFamilies.h"
#include "package/archive/Sources.h"

namespace ostrel {
namespace {

std::string Member(std::string_view name) { return ReadAll(*OpenSource(std::string(name), kBuiltinContainer)); }

TEST(BuiltinArchive, HoldsTheProgramsOfEveryDownloaderRow) {
    SetModuleDirectory(OSTREL_MODULE_DIR);
    for (const CpuFamilyDescriptor& family : kCpuFamilyTable) {
        const DownloaderRow& row = family.programs;
        if (row.downloader.empty()) continue;
        SCOPED_TRACE(row.downloader);
        EXPECT_GT(Member(row.downloader).size(), 276u);  // room for the configuration block
        EXPECT_FALSE(Member(row.uploader).empty());
        EXPECT_NE(Member(row.downloader), Member(row.uploader));
    }
}

TEST(BuiltinArchive, PluginsHaveValidHeaders) {
    SetModuleDirectory(OSTREL_MODULE_DIR);
    std::vector<std::uint32_t> identifiers;
    for (const char* name : {"gps_dwlder.plg", "gps_hazel.plg", "nand_wren2.plg"}) {
        const std::string bytes = Member(name);
        const PluginHeader header = ReadPluginHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(header.name + ".plg", name);
        identifiers.push_back(header.identifier);
    }
    std::sort(identifiers.begin(), identifiers.end());
    EXPECT_EQ(std::unique(identifiers.begin(), identifiers.end()), identifiers.end());
}

}  // namespace
}  // namespace ostrel
