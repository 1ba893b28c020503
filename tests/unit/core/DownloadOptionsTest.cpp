#include <gtest/gtest.h>

#include <map>

#include "core/ClientOptionRecords.h"
#include "core/DownloadOptions.h"
#include "core/Exceptions.h"
#include "core/JobContext.h"
#include "core/VariableStore.h"

namespace ostrel {
namespace {

using Files = std::vector<std::string>;

// The upload fields are filled but the upload flags are left alone, so a test can see which fields
// survive. tryNumber 3 and guiMode true are values that must not reach the result.
DownloadOptions ClientRecord() {
    DownloadOptions r;
    r.workingDir = "/w";
    r.rate = "921600";
    r.binFiles = {"x.qpk"};
    r.cpuFamily = 11;
    r.tryNumber = 3;
    r.strParams = {{"S", "v"}};
    r.intParams = {{"N", 4}};
    r.startPlugin = true;
    r.startPluginPath = "/p.plg";
    r.waitAfterSuccess = true;
    r.resetDelay = 3000;
    r.uploadDirectory = "/up";
    r.uploadFileName = "dump.bin";
    r.uploadStartAddress = 0x100;
    r.uploadSize = 0x200;
    r.guiMode = true;
    return r;
}

TEST(FillFromAutomation, UploadFieldsFollowTheUploadFlags) {
    struct Case {
        bool upload, whole;
        std::string dir;
        std::uint32_t start, size;
    };
    for (const Case& c :
         std::vector<Case>{{false, false, "", 0, 0}, {true, false, "/up", 0x100, 0x200}, {true, true, "/up", 0, 0}}) {
        DownloadOptions r = ClientRecord();
        r.upload = c.upload;
        r.uploadWhole = c.whole;
        const DownloadOptions o = FillFromAutomation(r, "COM5");
        SCOPED_TRACE(::testing::Message() << c.upload << c.whole);
        EXPECT_EQ(o.uploadDirectory, c.dir);
        EXPECT_EQ(o.uploadFileName.empty(), c.dir.empty());
        EXPECT_EQ(o.uploadStartAddress, c.start);
        EXPECT_EQ(o.uploadSize, c.size);
    }
}

TEST(FillFromAutomation, CopiesTheClientRecordWithStandardAttempts) {
    const DownloadOptions o = FillFromAutomation(ClientRecord(), "COM5");
    EXPECT_EQ(o.port, "COM5");
    EXPECT_EQ(o.rate, "921600");
    EXPECT_EQ(o.cpuFamily, 11);
    EXPECT_EQ(o.tryNumber, 20);  // whatever the client stored
    EXPECT_EQ(o.strParams.at("S"), "v");
    EXPECT_EQ(o.intParams.at("N"), 4);
    EXPECT_TRUE(o.startPlugin && o.waitAfterSuccess);
    EXPECT_EQ(o.startPluginPath, "/p.plg");
    EXPECT_EQ(o.resetDelay, 3000);
    EXPECT_FALSE(o.guiMode);
}

TEST(JobContext, BinaryListDecidesStartAddressAndPackage) {
    struct Case {
        Files bins;
        bool firstIsBin, hasPackage;
        std::uint32_t start;
        std::string packagePath, fileList;
    };
    // The start address is kept only when the first entry ends in ".bin"; in the third case p.qpk
    // comes first, so it becomes 0 although fw.bin follows. The last .qpk becomes the package,
    // joined to the working directory: a.qpk and b.qpk give /w/b.qpk. Packages drop out of the
    // file list, which runs EEPROM files, binaries, customization files. Extensions are matched in
    // exact case, so P.QPK stays an ordinary file.
    const std::vector<Case> cases = {
        {{"fw.bin"}, true, false, 0x10000, "", "e.e2p;fw.bin;c.cus"},
        {{"FW.BIN"}, false, false, 0, "", "e.e2p;FW.BIN;c.cus"},  // exact case only
        {{"p.qpk", "fw.bin"}, false, true, 0, "/w/p.qpk", "e.e2p;fw.bin;c.cus"},
        {{"fw.bin", "a.qpk", "b.qpk"}, true, true, 0x10000, "/w/b.qpk", "e.e2p;fw.bin;c.cus"},
        {{"P.QPK", "bin"}, false, false, 0, "", "e.e2p;P.QPK;bin;c.cus"},
        {{}, false, false, 0, "", "e.e2p;c.cus"},
    };
    for (const Case& c : cases) {
        DownloadOptions o;
        o.workingDir = "/w";
        o.binFiles = c.bins;
        o.eepromFiles = {"e.e2p"};
        o.cusFiles = {"c.cus"};
        o.startAddress = 0x10000;
        const JobContext job(o);
        SCOPED_TRACE(::testing::PrintToString(c.bins));
        EXPECT_EQ(job.firstIsBin, c.firstIsBin);
        EXPECT_EQ(job.hasPackageFile, c.hasPackage);
        EXPECT_EQ(job.startAddress, c.start);
        EXPECT_EQ(job.packagePath, c.packagePath);
        EXPECT_EQ(job.fileList, c.fileList);
        // The binary list itself keeps its packages; only fileList leaves them out.
        EXPECT_EQ(job.binFiles, c.bins);
    }
}

TEST(JobContext, FlagsAndRate) {
    struct Case {
        std::string rate;
        int parsed;
    };
    for (const Case& c : std::vector<Case>{{"115200", 115200}, {"  9600x", 9600}, {"fast", 0}, {"", 0}}) {
        DownloadOptions o;
        o.rate = c.rate;
        EXPECT_EQ(JobContext(o).rate, c.parsed) << c.rate;
    }
    DownloadOptions o;
    o.reset = true;
    o.downloadPlace = kPlaceInternalRam;
    JobContext plain(o);
    EXPECT_TRUE(plain.waitReset);
    EXPECT_TRUE(plain.ramInternal);
    EXPECT_FALSE(plain.ramExternal);
    EXPECT_FALSE(plain.extraFilesActive);
    o.guiMode = true;
    o.downloadPlace = kPlaceExternalRam;
    JobContext window(o);
    EXPECT_FALSE(window.waitReset);  // the window does not wait for the final reset
    EXPECT_TRUE(window.ramExternal);
}

TEST(SplitTerminatedList, EveryFileNeedsItsBar) {
    struct Case {
        std::string text;
        Files files;
    };
    for (const Case& c : std::vector<Case>{{"a.bin|b.bin|", {"a.bin", "b.bin"}},
                                           {"a.bin|b.bin", {"a.bin"}},
                                           {"a.bin", {}},
                                           {"", {}},
                                           {"|a|", {"", "a"}}}) {
        EXPECT_EQ(SplitTerminatedList(c.text), c.files) << c.text;
    }
}

TEST(ClientOptionRecords, StoresPerPortAndDefaultRecords) {
    ClientOptionRecords records;
    EXPECT_EQ(records.DefaultRecord().rate, "115200");
    EXPECT_EQ(records.DefaultRecord().cpuFamily, 1);
    // Find does not fall back to the default record; the caller gets a null pointer for a port
    // without its own.
    EXPECT_EQ(records.Find("COM3"), nullptr);

    ClientOptions in;
    in.portNumber = 3;
    in.speed = 460800;
    in.directory = "/fw";
    in.binaries = "a.bin|b.qpb|";
    in.eeproms = "p.e2p|";
    // Without its closing bar the entry is dropped, so the stored list must come out empty.
    in.cusFiles = "c.cus";
    in.eraseObjects = in.reset = true;
    in.cpuFamily = 4;
    in.upload = true;
    in.uploadSize = 0x400;
    // The reference points into the table. It is used again after the next SetOptions, which must
    // therefore update the record in place.
    DownloadOptions& stored = records.SetOptions(in);
    stored.tryNumber = 5;
    stored.startPlugin = true;
    stored.intParams["N"] = 1;
    ASSERT_EQ(records.Find("COM3"), &stored);
    EXPECT_EQ(stored.port, "COM3");
    EXPECT_EQ(stored.rate, "460800");
    EXPECT_EQ(stored.binFiles, (Files{"a.bin", "b.qpb"}));
    EXPECT_EQ(stored.eepromFiles, Files{"p.e2p"});
    EXPECT_TRUE(stored.cusFiles.empty());
    EXPECT_EQ(stored.cpuFamily, 4);
    EXPECT_EQ(stored.uploadSize, 0x400u);

    // The largest 32-bit value; formatted as signed it would read -1.
    in.speed = 0xFFFFFFFF;  // formatted unsigned
    records.SetOptions(in);
    EXPECT_EQ(records.Records().size(), 1u);  // the same record again
    EXPECT_EQ(stored.rate, "4294967295");
    // SetOptions puts the attempts back to 20 and clears startPlugin, but leaves the parameters
    // alone.
    EXPECT_EQ(stored.tryNumber, 20);
    EXPECT_FALSE(stored.startPlugin);
    EXPECT_EQ(stored.intParams.at("N"), 1);  // other calls' settings stay

    in.portNumber = kAllPortsNumber;
    records.SetOptions(in);
    EXPECT_EQ(records.DefaultRecord().port, "COM255");
    EXPECT_EQ(records.DefaultRecord().cpuFamily, 4);
    // The all-ports number writes to the default record, which is not counted among the port
    // records.
    EXPECT_EQ(records.Records().size(), 1u);
}

// A store with the shared name space of the package variables.
class MapStore : public VariableStore {
public:
    bool hasInteger(const std::string& n) const override { return ints.contains(n); }
    bool hasString(const std::string& n) const override { return strs.contains(n); }
    void declareInteger(const std::string& n, std::int32_t v) override {
        // Must come before the map is written: Declare rejects a name found in either map, so the
        // new entry would collide with itself.
        Declare(n);
        ints[n] = v;
    }
    void declareString(const std::string& n, const std::string& v) override {
        Declare(n);
        strs[n] = v;
    }
    // at() throws for a name that is not there, so assigning an undeclared variable fails the test
    // instead of creating it.
    void setInteger(const std::string& n, std::int32_t v) override { ints.at(n) = v; }
    void setString(const std::string& n, const std::string& v) override { strs.at(n) = v; }

    std::map<std::string, std::int32_t> ints;
    std::map<std::string, std::string> strs;
    // Names in the order they were declared. Entries that a test puts straight into the maps do
    // not appear here.
    std::vector<std::string> declared;

private:
    void Declare(const std::string& n) {
        if (hasInteger(n) || hasString(n)) throw cvNameCollisionParameterException(n + " already exists");
        declared.push_back(n);
    }
};

TEST(ForEachParam, AssignsOrDeclaresAndSkipsCollisions) {
    MapStore store;
    store.strs["Existing"] = "old";
    store.ints["Taken"] = 7;
    DownloadOptions o;
    // A and B are new and get declared, Existing is a string already and gets assigned, and Taken
    // belongs to an integer, so its text is dropped. Among the integers Count is declared and
    // Existing is dropped, as its name belongs to a string.
    o.strParams = {{"Taken", "text"}, {"Existing", "new"}, {"B", "b"}, {"A", "a"}};
    o.intParams = {{"Existing", 1}, {"Count", 3}};
    ForEachParam(o, store);
    EXPECT_EQ(store.strs.at("Existing"), "new");
    EXPECT_EQ(store.strs.at("A"), "a");
    EXPECT_EQ(store.ints.at("Taken"), 7);  // the string entry was skipped
    EXPECT_FALSE(store.ints.contains("Existing"));
    EXPECT_EQ(store.ints.at("Count"), 3);
    EXPECT_EQ(store.declared, (Files{"A", "B", "Count"}));  // strings first, each in key order
}

}  // namespace
}  // namespace ostrel
