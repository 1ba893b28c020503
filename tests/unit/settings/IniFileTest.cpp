#include <gtest/gtest.h>

#include "settings/IniFile.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    void Write(const std::string& text) { temp_.write("test.ini", text); }
    std::string Read() { return test::TempDir::read(path_); }

    test::TempDir temp_{"ini"};
    std::filesystem::path dir_ = temp_.path();
    std::string path_ = temp_.file("test.ini");
};

TEST_F(IniFileTest, ReadsSectionsPairsAndOddLines) {
    Write("[A]\r\nx=1\r\n\ny=a=b\nx=2\n[B]\nn=  spaced \nbare\n");
    IniFile ini;
    ini.SetPath(path_);
    ASSERT_TRUE(ini.ReadFile());
    EXPECT_EQ(ini.GetValue("A", "x"), "2");          // a later duplicate replaces
    EXPECT_EQ(ini.GetValue("A", "y"), "a=b");        // split at the first "="
    EXPECT_EQ(ini.GetValue("B", "n"), "  spaced ");  // nothing is trimmed
    EXPECT_EQ(ini.GetValueI("A", "x"), 2);
    EXPECT_EQ(ini.GetValueI("A", "y"), 0);
}

TEST_F(IniFileTest, MissingFileAndKeys) {
    IniFile ini;
    ini.SetPath((dir_ / "none.ini").string());
    EXPECT_FALSE(ini.ReadFile());
    EXPECT_EQ(ini.GetValue("S", "k"), "");
    EXPECT_EQ(ini.LastError(), "Unable to locate specified key.");
    ini.SetValue("S", "other", "v");
    EXPECT_EQ(ini.GetValue("S", "k"), "");
    EXPECT_EQ(ini.LastError(), "Unable to locate specified value.");
    EXPECT_FALSE(ini.SetValue("S", "k", "v", false));
    EXPECT_FALSE(ini.SetValue("T", "k", "v", false));
    EXPECT_TRUE(ini.SetValue("S", "other", "w", false));
}

TEST_F(IniFileTest, WritesInOrderAndSkipsEmptySections) {
    IniFile ini;
    ini.SetPath(path_);
    ini.SetValue("Download", "b", "2");
    ini.SetValue("Empty", "gone", "x");
    ini.DeleteValue("Empty", "gone");
    ini.SetValue("Download", "a", "1");
    ini.SetValueI("General", "n", -4);
    ASSERT_TRUE(ini.WriteFile());
    EXPECT_EQ(Read(), "[Download]\nb=2\na=1\n\n[General]\nn=-4\n\n");
    EXPECT_TRUE(ini.DeleteKey("General"));
    EXPECT_FALSE(ini.DeleteKey("General"));
}

TEST_F(IniFileTest, UnwritablePathIsReported) {
    IniFile ini;
    ini.SetPath((dir_ / "missing-dir" / "x.ini").string());
    ini.SetValue("S", "k", "v");
    EXPECT_FALSE(ini.WriteFile());
    EXPECT_FALSE(ini.LastError().empty());
}

}  // namespace
}  // namespace ostrel
