// Which program goes into RAM and from where, the UART-mode images with
// their configuration patch, and the session handshake with the downloader.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "core/JobContext.h"
#include "link/boot/BootSequence.h"
#include "link/install/Installation.h"
#include "link/install/UdmImages.h"
#include "package/archive/ArchiveWriter.h"
#include "package/archive/Sources.h"
#include "tests/support/TempDir.h"
#include "tests/unit/boot/BootRig.h"

namespace ostrel::test {
namespace {

// A file that cannot be opened gives empty Bytes and no error, so a wrong name shows up in the
// comparison that uses it.
Bytes DataFile(const std::string& name) {
    std::ifstream in(std::string(OSTREL_SOURCE_DIR) + "/link/builtinArchive/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Plays a family-4 baseband loader: announces itself, echoes 'D', confirms
// every command with 'O' and keeps the data of the blocks it loads.
class FakeBaseband {
public:
    // The announcement is queued at once, so the object must exist before the boot starts. The
    // handler keeps a pointer to this object, which therefore must stay in place as long as the
    // target is written to.
    explicit FakeBaseband(FakeTarget& target) {
        target.send({0x81, 0x81});
        target.onWrite = [this](FakeTarget& t, const Bytes& bytes) { feed(t, bytes); };
    }
    // What the program blocks carried (the first block belongs to the set-up).
    Bytes program() const { return Bytes(loaded_.begin() + 16, loaded_.end()); }
    bool jumped() const { return jumped_; }

private:
    // Length of the command at the front of pending_, which must not be empty. The same letter
    // differs by state: 'D' is one byte before the connection and 21 after it, that is the letter,
    // four bytes and the 16-byte record.
    std::size_t needed() const {
        if (!connected_) return pending_[0] == 'D' ? 1 : 2;
        switch (pending_[0]) {
            case 'R': return 2;
            case 'S': return 5;
            case 'D': return 21;
            // Until the count byte is there, 2 is asked for; then the full length is known. A
            // count of 3 gives 18 bytes, and 31 gives 130.
            case 'L': return pending_.size() < 2 ? 2 : 2 + 4 * (pending_[1] + 1u);
            default: return 1;
        }
    }
    void feed(FakeTarget& target, const Bytes& bytes) {
        // Writes need not match commands: a part of one waits in pending_, and several in one
        // write are handled in turn.
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        // The empty test must come first, because needed() reads the first byte.
        while (!pending_.empty() && pending_.size() >= needed()) {
            // The command is copied out before it is erased; after the erase, needed() would speak
            // of the next one.
            const Bytes command(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(needed()));
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(command.size()));
            if (!connected_ && command[0] == 'D') {
                // The echo does not count as connected yet. That comes with the two-byte command
                // after it, which falls through to the 'O' branch.
                target.send({'D'});
            } else if (command[0] == 'Q') {
                target.send(Bytes(16, 0x11));
            } else if (command[0] == 'J') {
                // The jump gets no answer, as in the scripted protocol tests.
                jumped_ = true;
            } else {
                connected_ = true;
                // Drops the letter and the count, so loaded_ holds pure data.
                if (command[0] == 'L') loaded_.insert(loaded_.end(), command.begin() + 2, command.end());
                target.send({'O'});
            }
        }
    }

    Bytes pending_;
    // Data of all 'L' blocks in order. Its first 16 bytes are the four words of the RAM set-up, so
    // program() may be called only after that block has arrived.
    Bytes loaded_;
    bool connected_ = false;
    bool jumped_ = false;
};

// One try at 115200, with the download place and file lists left at their defaults for the tests
// to change.
DownloadOptions Options(CpuFamily family, const std::string& workingDir = ".") {
    DownloadOptions options;
    options.cpuFamily = family;
    options.tryNumber = 1;
    options.rate = "115200";
    options.workingDir = workingDir;
    return options;
}

// Rounds up to whole words as the loader protocol does: 22 bytes become 24, and 20 stay 20.
Bytes Padded(Bytes bytes) {
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    return bytes;
}

// The module directory is set before each test because it outlives them: the failure test points
// it at an empty directory.
class Installation : public ::testing::Test {
protected:
    void SetUp() override { SetModuleDirectory(OSTREL_MODULE_DIR); }
    FakeLink link;
    RecordingEnvironment environment;
};

TEST_F(Installation, InstallsTheFamilysDownloaderOrUploader) {
    for (const bool upload : {false, true}) {
        FakeLink fresh;
        FakeBaseband rom(*fresh.target);
        const JobContext job(Options(4));
        EXPECT_EQ(bootAndInstall(fresh.link, job, upload, environment), 4);
        EXPECT_EQ(rom.program(), Padded(DataFile(upload ? "uplder_lark.bin" : "dwlder_lark.bin")));
        EXPECT_TRUE(rom.jumped());
        EXPECT_EQ(environment.statuses.back(),
                  std::string("Installing the ") + (upload ? "uploader" : "downloader") + " in the Trivex's memory...");
    }
}

TEST_F(Installation, ARamJobInstallsTheUsersFirstBinary) {
    TempDir dir;
    // 300 is a multiple of four, so the loaded program can be compared without Padded().
    const Bytes application = Counting(300, 3);
    dir.write("app.bin", AsString(application));
    DownloadOptions options = Options(4, dir.path().string());
    // Place 2 puts the application itself in RAM. Of the two names, just the first is written to
    // disk and must be used.
    options.downloadPlace = 2;
    options.binFiles = {"app.bin", "other.bin"};
    FakeBaseband rom(*link.target);
    EXPECT_EQ(bootAndInstall(link.link, JobContext(options), false, environment), 4);
    EXPECT_EQ(rom.program(), application);
    EXPECT_EQ(environment.statuses.back(), "Installing the application in RAM...");
}

TEST_F(Installation, FailuresNameWhatCouldNotBeInstalled) {
    TempDir dir;
    // The three causes differ in their text alone. The first two fail on the user's file, the
    // third because the module directory holds no builtin archive.
    struct Case {
        const char* name;
        std::vector<std::string> binFiles;
        int place;
        std::string moduleDir;
        std::string text;
    } cases[] = {
        {"not a bin file", {"image.qpb"}, 1, OSTREL_MODULE_DIR, "No selected binary to install in RAM"},
        {"missing RAM binary", {"missing.bin"}, 2, OSTREL_MODULE_DIR, "Cannot open or read the RAM application"},
        {"no builtin archive", {}, 0, dir.path().string(), "Cannot open or read the downloader"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetModuleDirectory(c.moduleDir);
        FakeLink fresh;
        FakeBaseband rom(*fresh.target);
        DownloadOptions options = Options(4, dir.path().string());
        options.binFiles = c.binFiles;
        options.downloadPlace = c.place;
        EXPECT_BOOT_FAILURE(bootAndInstall(fresh.link, JobContext(options), false, environment),
                            cvBootFatalFailureException, 181, c.text);
        // After a failure the target must not have been started.
        EXPECT_FALSE(rom.jumped());
    }
}

// zlib data whose inflated form holds a configuration block at 0x30010.
std::string Customization(std::uint8_t fill, std::size_t inflatedSize = 0x30200) {
    std::string plain(inflatedSize, '\0');
    // The second condition serves the short variant: 0x30100 leaves 240 bytes after 0x30010, so
    // the 264-byte block is cut off.
    for (std::size_t i = 0; i < 264 && 0x30010 + i < plain.size(); ++i)
        plain[0x30010 + i] = static_cast<char>(fill + i);
    // compressBound() gives the largest size possible; compress() then stores the real one in the
    // same variable, and the string is cut to it.
    uLongf size = compressBound(plain.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
             plain.size());
    packed.resize(size);
    return packed;
}

Bytes PatchedImage(Bytes image, std::uint8_t fill) {
    // The expected layout is the mark "PART" at offset 8 and 264 bytes from offset 12, so the
    // image must have at least 276 bytes.
    std::copy_n("PART", 4, image.begin() + 8);
    // The values wrap at a byte: with a fill of 0x80, the byte at i = 128 is 0.
    for (std::size_t i = 0; i < 264; ++i) image[12 + i] = static_cast<std::uint8_t>(fill + i);
    return image;
}

TEST(UdmImages, PatchTakesTheConfigurationBlock) {
    RecordingEnvironment environment;
    const Bytes original = Counting(400);
    Bytes image = original;
    const std::string data = Customization(0x40);
    EXPECT_TRUE(
        PatchConfiguration(image, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), environment));
    EXPECT_EQ(image, PatchedImage(original, 0x40));

    std::vector<std::string> lines;
    auto previous = SetDiagnosticSink([&](std::string_view line) { lines.emplace_back(line); });
    const Bytes garbage = Counting(70, 0xF0);
    image = original;
    EXPECT_FALSE(PatchConfiguration(image, garbage.data(), garbage.size(), environment));
    const std::string shortData = Customization(0x40, 0x30100);
    EXPECT_FALSE(PatchConfiguration(image, reinterpret_cast<const std::uint8_t*>(shortData.data()), shortData.size(),
                                    environment));
    SetDiagnosticSink(previous);
    EXPECT_EQ(image, original);
    ASSERT_EQ(lines.size(), 2u);
    std::string expected = "[1234] uncompress error : (70 bytes): ";
    for (int i = 0; i < 64; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x ", (0xF0 + i) & 0xFF);
        expected += hex;
    }
    EXPECT_EQ(lines[0], expected + "...");
}

TEST(UdmImages, PackageConfigurationThenCustomizationFile) {
    SetModuleDirectory(OSTREL_MODULE_DIR);
    RecordingEnvironment environment;
    TempDir dir;
    // In the package, 128 other bytes stand before the zlib data and have to be skipped; the
    // separate file below starts with the zlib data directly.
    WriteArchive(dir.file("job.qpk"), {{"control", "x"}, {"CONFIG.CUS", std::string(128, 'h') + Customization(0x10)}});
    dir.write("settings.cus", Customization(0x80));
    const Bytes downloader = DataFile("dwlder_gannet.bin");
    const Bytes uploader = DataFile("uplder_gannet.bin");

    // With neither package nor customization file, both images must come out as they are stored.
    DownloadOptions plain = Options(12, dir.path().string());
    UdmImages images = PrepareUdmImages(12, JobContext(plain), environment);
    EXPECT_EQ(images.downloader, downloader);
    EXPECT_EQ(images.uploader, uploader);

    DownloadOptions packaged = plain;
    // The package's configuration goes into the downloader; the uploader stays as it was.
    packaged.binFiles = {"job.qpk"};
    images = PrepareUdmImages(12, JobContext(packaged), environment);
    EXPECT_EQ(images.downloader, PatchedImage(downloader, 0x10));
    EXPECT_EQ(images.uploader, uploader);

    // A customization file wins over the package, so the fill is 0x80 and not 0x10. The second
    // name has no file behind it and must not matter.
    packaged.cusFiles = {"settings.cus", "ignored.cus"};
    images = PrepareUdmImages(12, JobContext(packaged), environment);
    EXPECT_EQ(images.downloader, PatchedImage(downloader, 0x80));
}

TEST_F(Installation, FamilyElevenSendsItsDownloaderUnchanged) {
    const Bytes image = DataFile("dwlder_tern.bin");
    // The first three exchanges repeat the same question and answer, the fourth asks with 4 and
    // gets 0xF0, and the XOR-checked message carries 0x07 for the 115200 of Options().
    std::vector<Exchange> steps = {
        {LittleEndian(1), {0x06, 0x06, 0x01, 0x00}},  // connect
        {LittleEndian(1), {0x06, 0x06, 0x01, 0x00}},
        {LittleEndian(1), {0x06, 0x06, 0x01, 0x00}},
        {LittleEndian(4), Concat({{0x06, 0x06}, LittleEndian(0xF0)})},
        {XorChecked({0x04, 0x53, 0x07, 0x43, 0x01}), {0x06}},
    };
    Append(steps, RomBlocks(image));
    steps.push_back({{0x00, 0x00}, {}});
    ScriptedRom rom;
    rom.attach(*link.target, steps);
    EXPECT_EQ(bootAndInstall(link.link, JobContext(Options(11)), false, environment), 11);
    // Comparing everything the host wrote also catches extra bytes, padding or a configuration
    // patch.
    EXPECT_EQ(link.target->written, rom.expectedHostBytes());
}

// The downloader acknowledges the version frame and the version, then the
// PORT_RATE command.
void AnswerHandshake(FakeLink& f, Bytes versionAnswer, Bytes rateReply) {
    // The answers are captured by value because the handler runs after this function has returned.
    // The first write gets versionAnswer and every later one rateReply; mutable lets the count
    // advance.
    f.target->onWrite = [=, count = 0](FakeTarget& t, const Bytes&) mutable {
        t.send(++count == 1 ? versionAnswer : rateReply);
    };
}

TEST(DownloaderHandshake, SendsVersionModeAndTimeThenSwitchesSpeed) {
    FakeLink f;
    RecordingEnvironment environment;
    f.link.port().setBaudRate(9600);
    AnswerHandshake(f, {0x06, 0x06}, Concat({{0x06, 0xD4}, BigEndian32(0)}));
    EXPECT_NO_THROW(DownloaderHandshake(f.link, 460800, 2, environment));
    ASSERT_EQ(f.target->writes.size(), 2u);
    const auto version = ProgramVersion();
    EXPECT_EQ(f.target->writes[0], Frame({static_cast<std::uint8_t>(version[0]), static_cast<std::uint8_t>(version[1]),
                                          static_cast<std::uint8_t>(version[2]), static_cast<std::uint8_t>(version[3]),
                                          2, 0x5F, 0x00, 0x00, 0x01}));
    EXPECT_EQ(f.target->writes[1], Frame({0xEE, 0x51, 0x00, 0x07, 0x08, 0x00}));
    EXPECT_EQ(f.link.port().baudRate(), 460800);
    EXPECT_GE(f.target->handshakes, 1);
}

TEST(DownloaderHandshake, OutcomesOfTheVersionAndRateExchange) {
    RecordingEnvironment environment;
    {
        FakeLink f;
        AnswerHandshake(f, {0x06, 0x45}, {});
        EXPECT_THROW(DownloaderHandshake(f.link, 115200, 1, environment), cvVersionErrorException);
    }
    {
        FakeLink f;  // never answers
        EXPECT_THROW(DownloaderHandshake(f.link, 115200, 1, environment), cvSessionFailedException);
        EXPECT_EQ(f.link.port().baudRate(), 115200);
    }
    {
        FakeLink f;  // the speed change is refused
        AnswerHandshake(f, {0x06, 0x06}, {0x06, 0x18});
        EXPECT_THROW(DownloaderHandshake(f.link, 460800, 1, environment), cvSessionFailedException);
        EXPECT_EQ(f.link.port().baudRate(), 115200);
    }
}

// The default is 1, and suppressing terminal data gives 2, the value that DownloaderHandshake()
// takes as its third argument and sends after the version.
TEST(DownloaderHandshake, ModeFollowsTheTerminalDataOption) {
    DownloadOptions options;
    EXPECT_EQ(HandshakeMode(JobContext(options)), 1);
    options.doNotSendTerminalData = true;
    EXPECT_EQ(HandshakeMode(JobContext(options)), 2);
}

}  // namespace
}  // namespace ostrel::test
