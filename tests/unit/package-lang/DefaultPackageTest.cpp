#include <gtest/gtest.h>

#include <map>

#include "PackageRun.h"
#include "package/binary/TargetMedia.h"
#include "package/interp/DefaultPackage.h"

namespace ostrel {
namespace {

// Headers by path; unknown paths cannot be opened.
struct HeaderTable : BinaryHeaderReader {
    std::map<std::string, std::uint32_t> media;
    std::vector<std::string> asked;

    BinaryHeaderInfo read(const std::string& path) override {
        asked.push_back(path);
        // A path that is not in the table returns this default value, with only the lookup
        // recorded.
        BinaryHeaderInfo info;
        auto it = media.find(path);
        if (it == media.end()) return info;
        info.opened = true;
        // A table value of 0 stands for a file that opens but has no header, so its medium keeps
        // the default.
        info.hasHeader = it->second != 0;
        if (info.hasHeader) info.medium = it->second;
        return info;
    }
};

const std::string kHeader = "corvane package[1.0] named \"default\"\n{\n";
const std::string kRemap = "exec: FLASH_REMAP \"Commiting the changes in flash memory\";\n";

TEST(DefaultPackage, WritesTheDocumentedLines) {
    HeaderTable headers;
    JobContext options;
    options.eraseObjects = true;
    options.eepromFiles = {"a.e2p"};
    options.binFiles = {"fw.bin", "app.qpb"};
    EXPECT_EQ(GenerateDefaultPackage(options, headers),
              kHeader + "exec: ERASE_OBJ \"Erasing the applicative data\";\n" + "eeprom: \"a.e2p\";\n" +
                  "file: \"fw.bin\";\nfile: \"app.qpb\";\n" + kRemap + "}\n");
}

TEST(DefaultPackage, FollowsTheJobOptions) {
    struct Case {
        const char* what;
        JobContext options;
        std::string body;
    };
    JobContext nothing;
    JobContext whole;
    whole.eraseWholeFlash = whole.eraseObjects = whole.eraseCustomization = whole.eraseEmbrio = true;
    JobContext erases;
    erases.eraseObjects = erases.eraseCustomization = erases.eraseEmbrio = true;
    erases.waitReset = true;
    JobContext packaged;
    packaged.hasPackageFile = true;
    packaged.binFiles = {"gps.bin"};
    packaged.cusFiles = {"x.cus", "y.cus"};
    packaged.eepromFiles = {"a.e2p", "b c.e2p"};
    packaged.doNotSendTerminalData = true;

    const Case cases[] = {
        {"nothing selected", nothing, kRemap},
        {"whole flash wins", whole, "exec: ERASE_WHOLE \"Erasing the whole flash memory\";\n" + kRemap},
        {"erases in order, reset", erases,
         "exec: ERASE_OBJ \"Erasing the applicative data\";\n"
         "exec: ERASE_CUSTO \"Erasing the customisation files\";\n"
         "exec: ERASE_EMB \"Erasing the Embrio application\";\n" +
             kRemap + "exec: RESET_FWARE;\n"},
        {"package file: no binaries, still customization", packaged,
         "eeprom: \"a.e2p\", \"b c.e2p\";\nfile: \"x.cus\";\nfile: \"y.cus\";\n"},
    };
    for (const Case& c : cases) {
        HeaderTable headers;
        EXPECT_EQ(GenerateDefaultPackage(c.options, headers), kHeader + c.body + "}\n") << c.what;
        EXPECT_TRUE(c.options.binFiles.empty() || headers.asked.empty()) << c.what;
    }
}

TEST(DefaultPackage, AddsThePluginsThatTheBinariesMediaNeed) {
    HeaderTable headers;
    headers.media = {{"/w/gps1.bin", kMediumGps},
                     {"/w/gps2.bin", kMediumGps},
                     {"/w/nand.bin", kMediumNandFlash},
                     {"/w/raw.bin", 0},
                     {"/abs/other.bin", 0x100}};
    const std::string gps = "file: \"builtin:gps_dwlder.plg\";\nfile: \"builtin:gps_hazel.plg\";\n";
    const std::string nand = "file: \"builtin:nand_wren2.plg\";\n";
    struct Case {
        std::vector<std::string> files;
        std::string plugins;
    };
    const Case cases[] = {
        {{"gps1.bin", "gps2.bin"}, gps},
        {{"nand.bin", "gps1.bin"}, gps + nand},
        {{"raw.bin", "missing.bin", "/abs/other.bin"}, ""},
    };
    for (const Case& c : cases) {
        JobContext options;
        options.workingDir = "/w";
        options.binFiles = c.files;
        options.doNotSendTerminalData = true;
        std::string lines;
        for (const std::string& file : c.files) lines += "file: \"" + file + "\";\n";
        EXPECT_EQ(GenerateDefaultPackage(options, headers), kHeader + c.plugins + lines + "}\n");
    }
    EXPECT_EQ(headers.asked.back(), "/abs/other.bin");
}

TEST(DefaultPackage, RunsAsAPackage) {
    HeaderTable headers;
    JobContext options;
    options.eraseWholeFlash = true;
    options.eepromFiles = {"a.e2p"};
    options.binFiles = {"fw.bin"};
    options.waitReset = true;
    test::PackageRun run;
    cvPackageRunner(GenerateDefaultPackage(options, headers), run.set, &run.host, &run.prompts).run();
    EXPECT_EQ(run.host.log,
              (std::vector<std::string>{
                  "exec-str HWDETECT", "exec ERASE_WHOLE 'Erasing the whole flash memory'", "eeprom a.e2p",
                  "file fw.bin", "exec FLASH_REMAP 'Commiting the changes in flash memory'", "exec RESET_FWARE"}));
}

}  // namespace
}  // namespace ostrel
