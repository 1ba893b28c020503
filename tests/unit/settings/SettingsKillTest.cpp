// A settings writer killed at any moment leaves the old or the new file,
// whole: never a cut one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/support/LargeSettings.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

// Starts the writer and returns once it begins saving, so that the kill
// lands among the saves rather than in its start-up.
pid_t StartWriter(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ready[1], STDOUT_FILENO);
        ::execl(OSTREL_SETTINGS_WRITER, OSTREL_SETTINGS_WRITER, path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    char byte;
    while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    return pid;
}

TEST(SettingsKill, AKilledSaveLeavesOneWholeVersion) {
    test::TempDir dir("settings-kill");
    const std::string path = dir.file("Ostrel.ini");
    std::string versions[2];
    for (int v = 0; v < 2; ++v) {
        ASSERT_TRUE(test::LargeSettings(v).Save(path));
        versions[v] = test::TempDir::read(path);
    }
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayUs(0, 20000);
    for (int round = 0; round < 40; ++round) {
        const pid_t writer = StartWriter(path);
        ASSERT_GT(writer, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << WEXITSTATUS(status);

        const std::string found = test::TempDir::read(path);
        ASSERT_TRUE(found == versions[0] || found == versions[1])
            << "round " << round << ": " << found.size() << " bytes, neither version";
        AppSettings loaded;
        ASSERT_TRUE(loaded.Load(path));
        EXPECT_TRUE(loaded == test::LargeSettings(0) || loaded == test::LargeSettings(1));
    }
    // The next save removes the temporary files that the killed writers left.
    ASSERT_TRUE(test::LargeSettings(0).Save(path));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "Ostrel.ini");
}

}  // namespace
}  // namespace ostrel
