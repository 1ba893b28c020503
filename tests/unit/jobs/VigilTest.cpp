#include <gtest/gtest.h>

#include <filesystem>

#include "jobs/DownloadManager.h"
#include "jobs/Vigil.h"
#include "settings/AppSettings.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

TEST(Vigil, TheToolIsFoundByItsExecutableName) {
    for (const auto& [path, found] : std::vector<std::pair<std::string, bool>>{{"/opt/tools/tobrin", true},
                                                                               {"C:/x/TOBRIN.EXE", true},
                                                                               {"tobrin.exe", true},
                                                                               {"/usr/bin/tobrin2", false},
                                                                               {"/tobrin/other", false}}) {
        EXPECT_EQ(IsVigilExecutable(path), found) << path;
    }
    test::TempDir proc("proc");
    std::filesystem::create_directories(proc.path() / "17");
    std::filesystem::create_directories(proc.path() / "self");
    proc.write("17/comm", "bash\n");
    EXPECT_FALSE(VigilRunning(proc.path().string()));
    std::filesystem::create_directories(proc.path() / "23");
    proc.write("23/comm", "tobrin.exe\n");
    EXPECT_TRUE(VigilRunning(proc.path().string()));
}

class NoEvents : public JobEventSink {
public:
    void PostEvent(const JobEvent&) override {}
};

class NoOwner : public DownloadOwner {
public:
    void DownloadFinished(const std::string&, ErrorCode, const std::string&) override {}
    void BeginMonitoring() override {}
    bool WindowDownloadRunning() const override { return false; }
    void ShowDetail(const std::string&) override {}
};

TEST(Vigil, WithoutTheToolNothingIsDetached) {
    AppSettings settings;
    NoEvents events;
    NoOwner owner;
    DownloadManager manager(owner, settings, "/nonexistent", events);
    EXPECT_FALSE(manager.VigilDetach(1));
    int reached = 0;
    manager.SetVigilConnector([&]() -> std::unique_ptr<VigilTool> {
        ++reached;
        return nullptr;
    });
    // No process of that name runs on a build machine: the tool is not asked.
    if (!VigilRunning()) {
        // The connector is now set, so a zero count shows that the process check comes before it.
        EXPECT_FALSE(manager.VigilDetach(1));
        manager.VigilAttach();
        EXPECT_EQ(reached, 0);
    }
}

}  // namespace
}  // namespace ostrel
