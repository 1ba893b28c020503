#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/CGCFileTypeAccess.h"
#include "settings/AppSettings.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

// Associations written into a temporary XDG tree, never the user's.
class FileTypeAccessTest : public ::testing::Test {
protected:
    // The directories are members with initialisers, so they exist before this body runs and their
    // paths can be put into the environment.
    FileTypeAccessTest() {
        ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    }
    ~FileTypeAccessTest() override {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
    }

    std::string MimeApps() const { return test::TempDir::read(config_.file("mimeapps.list")); }
    std::string Desktop() const { return test::TempDir::read(data_.file("applications/ostrel.desktop")); }
    bool HasPackage(const std::string& extension) const {
        return std::filesystem::exists(data_.path() / "mime/packages" / ("ostrel-" + extension + ".xml"));
    }
    // What the desktop's own tool answers, or "" without the tool.
    static std::string QueryDefault(const std::string& type) {
        if (std::system("command -v xdg-mime >/dev/null 2>&1") != 0) return "";
        std::string answer;
        // The answer comes through a pipe and loses its closing newlines, so it compares equal to
        // a bare desktop file name. It stays empty if the pipe cannot be opened.
        if (FILE* out = ::popen(("xdg-mime query default " + type + " 2>/dev/null").c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, out)) answer += buffer;
            ::pclose(out);
        }
        while (!answer.empty() && answer.back() == '\n') answer.pop_back();
        return answer;
    }
    static bool HaveXdgMime() { return std::system("command -v xdg-mime >/dev/null 2>&1") == 0; }

    // The space in the path makes the quotes in the Exec line necessary, and the tests look for
    // them.
    const std::string program_ = "/opt/my tools/ostrel";
    test::TempDir data_{"xdg-data"};
    test::TempDir config_{"xdg-config"};
};

TEST_F(FileTypeAccessTest, RegisteringMakesOstrelTheDefaultWithFullPathFile) {
    AppSettings settings;
    // This one setting covers two extensions, qpb and qpk, while bin has its own.
    settings.qpbAssociation = true;
    ApplyAssociations(settings, "Ostrel", program_);
    EXPECT_TRUE(HasPackage("qpb"));
    EXPECT_TRUE(HasPackage("qpk"));
    EXPECT_FALSE(HasPackage("bin"));
    EXPECT_NE(Desktop().find("Exec=\"/opt/my tools/ostrel\" -FullPathFile %f\n"), std::string::npos) << Desktop();
    EXPECT_NE(Desktop().find("MimeType=application/x-ostrel-qpb;application/x-ostrel-qpk;"), std::string::npos)
        << Desktop();
    EXPECT_NE(MimeApps().find("application/x-ostrel-qpb=ostrel.desktop"), std::string::npos) << MimeApps();
    if (HaveXdgMime()) {
        EXPECT_EQ(QueryDefault("application/x-ostrel-qpb"), "ostrel.desktop");
    }
}

TEST_F(FileTypeAccessTest, UnregisteringGivesBackThePreviousDefaultAndKeepsTheRest) {
    config_.write("mimeapps.list",
                  "[Added Associations]\ntext/plain=editor.desktop;\n"
                  "[Default Applications]\napplication/x-ostrel-bin=hexview.desktop\n"
                  "image/png=viewer.desktop\n");
    AppSettings settings;
    settings.binAssociation = true;
    settings.cusAssociation = true;
    ApplyAssociations(settings, "Ostrel", program_);
    EXPECT_NE(MimeApps().find("application/x-ostrel-bin=ostrel.desktop"), std::string::npos) << MimeApps();
    if (HaveXdgMime()) {
        EXPECT_EQ(QueryDefault("application/x-ostrel-bin"), "ostrel.desktop");
    }

    settings.binAssociation = false;
    ApplyAssociations(settings, "Ostrel", program_);
    EXPECT_FALSE(HasPackage("bin"));
    EXPECT_TRUE(HasPackage("cus"));
    EXPECT_NE(MimeApps().find("application/x-ostrel-bin=hexview.desktop"), std::string::npos) << MimeApps();
    EXPECT_NE(MimeApps().find("text/plain=editor.desktop;"), std::string::npos);
    EXPECT_NE(MimeApps().find("image/png=viewer.desktop"), std::string::npos);
    EXPECT_EQ(Desktop().find("x-ostrel-bin"), std::string::npos) << Desktop();

    settings.cusAssociation = false;
    ApplyAssociations(settings, "Ostrel", program_);
    EXPECT_FALSE(std::filesystem::exists(data_.file("applications/ostrel.desktop")));
    EXPECT_EQ(MimeApps().find("ostrel.desktop"), std::string::npos) << MimeApps();
}

TEST_F(FileTypeAccessTest, AnAssociationOfAnotherProgramIsLeftAlone) {
    config_.write("mimeapps.list", "[Default Applications]\napplication/x-ostrel-e2p=other.desktop\n");
    // Default settings ask for no association, and the e2p default belongs to another program, so
    // there is nothing to undo: the file must stay the same byte for byte.
    ApplyAssociations(AppSettings{}, "Ostrel", program_);
    EXPECT_EQ(MimeApps(), "[Default Applications]\napplication/x-ostrel-e2p=other.desktop\n");
    // Not even an empty directory may appear when nothing is registered.
    EXPECT_FALSE(std::filesystem::exists(data_.path() / "applications"));
}

// Both programs may associate .bin: each keeps its own package and desktop
// file, so the one that lets go leaves the other's in place.
TEST_F(FileTypeAccessTest, TwoProgramsShareAnExtensionWithoutTakingTheOthersFiles) {
    constexpr AssociationOwner classic{"ostrel-classic", "Ostrel Classic"};
    const Association bin[] = {{"bin", true}};
    const Association none[] = {{"bin", false}};
    AppSettings settings;
    settings.binAssociation = true;
    ApplyAssociations(settings, "Ostrel", program_);
    ApplyAssociations(bin, classic, "Ostrel Classic", "/opt/classic");
    EXPECT_NE(MimeApps().find("application/x-ostrel-bin=ostrel-classic.desktop"), std::string::npos) << MimeApps();
    ApplyAssociations(none, classic, "Ostrel Classic", "/opt/classic");
    EXPECT_TRUE(HasPackage("bin"));
    EXPECT_FALSE(std::filesystem::exists(data_.path() / "applications/ostrel-classic.desktop"));
    EXPECT_NE(Desktop().find("MimeType=application/x-ostrel-bin;"), std::string::npos) << Desktop();
    EXPECT_NE(MimeApps().find("application/x-ostrel-bin=ostrel.desktop"), std::string::npos) << MimeApps();
}

}  // namespace
}  // namespace ostrel
