#include <gtest/gtest.h>

#include <algorithm>

#include "core/Exceptions.h"
#include "link/cpu/CpuFamilies.h"

namespace ostrel {
namespace {

TEST(CpuModels, RowsNameTheirFamilies) {
    struct Case {
        int row;
        CpuFamily family;
        std::string_view name;
    };
    for (const Case& c : std::vector<Case>{{0, 0, "AutoDetect"},
                                           {1, 1, "Alder"},
                                           {2, 3, "Birch series"},
                                           {8, 3, "Hazel"},
                                           {10, 2, "Juniper"},
                                           {13, 10, "Nutmeg"},
                                           {16, 12, "Quince"},
                                           {17, 0, ""},
                                           {-1, 0, ""}}) {
        EXPECT_EQ(FamilyOfModelRow(c.row), c.family) << c.row;
        EXPECT_EQ(NameOfModelRow(c.row), c.name) << c.row;
    }
}

TEST(CpuModels, FamiliesOfTheProbeAreNeverOffered) {
    // Walks the whole table, so a row added later with family 7 or 8 fails here too.
    for (const CpuModel& m : kCpuModels) {
        EXPECT_NE(m.family, 7) << m.name;
        EXPECT_NE(m.family, 8) << m.name;
    }
}

TEST(CpuFamilies, Descriptions) {
    struct Case {
        CpuFamily family;
        std::string_view text;
    };
    for (const Case& c : std::vector<Case>{{0, "Autodetection"},
                                           {2, "Yew"},
                                           {7, "Spruce"},
                                           {8, "Alder"},
                                           {9, "Rowan"},
                                           {11, "Tupelo"},
                                           {12, "UNKNOWN"},
                                           {40, "UNKNOWN"},
                                           {-2, "UNKNOWN"}}) {
        EXPECT_EQ(DescriptionOf(c.family), c.text) << c.family;
    }
}

TEST(CpuFamilies, RamPlacements) {
    struct Case {
        CpuFamily family;
        bool internal, external;
    };
    for (const Case& c : std::vector<Case>{{1, false, true},
                                           {2, true, true},
                                           {4, true, true},
                                           {11, true, false},
                                           {12, true, false},
                                           {6, false, false},
                                           {13, false, false}}) {
        EXPECT_EQ(InfoOf(c.family).internalRam, c.internal) << c.family;
        EXPECT_EQ(InfoOf(c.family).externalRam, c.external) << c.family;
    }
}

TEST(Downloaders, RowsByFamily) {
    const DownloaderRow* kite = FindDownloader(1);
    ASSERT_NE(kite, nullptr);
    // Families 1, 3 and 8 must share one pair of files, so a change to one row has to be made in
    // the others.
    for (CpuFamily f : {8, 3}) {
        ASSERT_NE(FindDownloader(f), nullptr);
        EXPECT_EQ(FindDownloader(f)->downloader, kite->downloader);
        EXPECT_EQ(FindDownloader(f)->uploader, kite->uploader);
    }
    EXPECT_EQ(FindDownloader(7)->downloader, "dwlder_heron.bin");
    EXPECT_EQ(FindDownloader(4)->triesPerAttempt, 1);
    EXPECT_EQ(FindDownloader(4)->pauseMs, 0);
    EXPECT_EQ(FindDownloader(12)->uploader, "uplder_gannet.bin");
    EXPECT_NE(FindDownloader(6), nullptr);  // a row, though family 6 cannot boot
    // Family 9 has a description but no downloader, so a null result does not mean that the family
    // is unknown.
    for (CpuFamily f : {0, 9, 13, -1}) EXPECT_EQ(FindDownloader(f), nullptr) << f;
}

TEST(Downloaders, MissingRowFailsWithTheCallersText) {
    EXPECT_EQ(DownloaderOf(5, "unused").downloader, "dwlder_plover.bin");
    try {
        DownloaderOf(9, "No downloader available for this CPU");
        // Without this, a call that returned normally would let the test pass.
        FAIL() << "no exception";
    } catch (const cvBootUnknownCpuException& e) {
        EXPECT_EQ(e.code(), 182);
        EXPECT_EQ(e.message(), "No downloader available for this CPU");
    }
}

TEST(AutomationCpuTypes, MapToFamilies) {
    struct Case {
        std::uint32_t type;
        CpuFamily family;
    };
    for (const Case& c :
         std::vector<Case>{{0, 0}, {3, 1}, {4, 3}, {6, 0}, {9, 10}, {11, 12}, {12, 0}, {0xFFFFFFFF, 0}}) {
        EXPECT_EQ(FamilyOfAutomationCpuType(c.type), c.family) << c.type;
    }
}

}  // namespace
}  // namespace ostrel
