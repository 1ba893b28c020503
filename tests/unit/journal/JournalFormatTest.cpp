#include "journal/JournalFormat.h"

#include <gtest/gtest.h>

#include <sstream>

#include "journal/JournalFiles.h"

namespace ostrel {
namespace {

JournalRow Sample() {
    JournalRow row;
    row.id = 7;
    row.startedAt = "2027-01-03T15:24:06.123Z";
    row.endedAt = "2027-01-03T15:24:11.500Z";
    row.host = "line-2";
    row.program = "ostrel";
    row.version = "1.0.0.1";
    row.port = "COM3";
    row.device = "/dev/ttyUSB0";
    row.origin = "station";
    row.flashName = "K5";
    row.flashId = 0x00890018;
    row.flashSize = 4194304;
    row.ramSize = 1048576;
    row.files = {{"/srv/fw/a \"b\".bin", 20, "ab12"}, {"/srv/fw/p.e2p", 3, ""}};
    row.rate = "921600";
    row.code = 0;
    row.message = "Process successful";
    row.resultLine = "Process successful, done";
    row.bytesSent = 1234;
    row.elapsedSeconds = 5.377;
    row.stationIndex = 3;
    return row;
}

std::string Printed(const std::vector<JournalRow>& rows, JournalFormat format) {
    std::ostringstream out;
    PrintJournal(out, rows, format);
    return out.str();
}

TEST(JournalFormat, JsonLinesNameEveryColumnAndNullWhatIsUnknown) {
    auto row = Sample();
    EXPECT_EQ(Printed({row}, JournalFormat::Json),
              R"({"id":7,"started_at":"2027-01-03T15:24:06.123Z","ended_at":"2027-01-03T15:24:11.500Z",)"
              R"("host":"line-2","program":"ostrel","version":"1.0.0.1","port":"COM3","device":"/dev/ttyUSB0",)"
              R"("origin":"station","flash_name":"K5","flash_id":8978456,"flash_size":4194304,"ram_size":1048576,)"
              R"("files":[{"path":"/srv/fw/a \"b\".bin","size":20,"sha256":"ab12"},)"
              R"({"path":"/srv/fw/p.e2p","size":3,"sha256":""}],"rate":"921600","code":0,)"
              R"("message":"Process successful","result_line":"Process successful, done","verified":null,)"
              R"("bytes_sent":1234,"elapsed_s":5.377,"station_index":3})"
              "\n");
    row.flashName.reset();
    row.flashId.reset();
    row.verified = true;
    const auto json = Printed({row}, JournalFormat::Json);
    EXPECT_NE(json.find(R"("flash_name":null,"flash_id":null)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("verified":true)"), std::string::npos) << json;
}

TEST(JournalFormat, CsvQuotesWhatNeedsItAndHasAHeader) {
    const auto csv = Printed({Sample()}, JournalFormat::Csv);
    const auto header = csv.substr(0, csv.find("\r\n"));
    EXPECT_EQ(header.substr(0, 30), "id,started_at,ended_at,host,pr");
    EXPECT_NE(header.find(",verified,bytes_sent,elapsed_s,station_index"), std::string::npos);
    EXPECT_NE(csv.find(R"(,"[{""path"":""/srv/fw/a \""b\"".bin"",)"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"Process successful, done\",,1234,5.377,3\r\n"), std::string::npos) << csv;
}

TEST(JournalFormat, TableShowsOneAlignedLinePerJob) {
    auto failed = Sample();
    failed.id = 8;
    failed.code = 140;
    failed.message = "Fatal timeout error";
    failed.flashId.reset();
    const auto table = Printed({Sample(), failed}, JournalFormat::Table);
    std::istringstream lines(table);
    std::string header, first, second;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(header.find("started (UTC)"), first.find("2027-01-03 15:24:06"));
    EXPECT_NE(first.find("0x00890018"), std::string::npos) << first;
    EXPECT_NE(first.find("a \"b\".bin p.e2p"), std::string::npos) << first;
    EXPECT_EQ(header.find("code"), second.find("140"));
    EXPECT_EQ(Printed({}, JournalFormat::Table).find("(no jobs)"), Printed({}, JournalFormat::Table).find('\n') + 1);
}

TEST(JournalFormat, FilesColumnReadsBackWhatItWrote) {
    const std::vector<JournalFile> files = {{"/tmp/\x01odd\\name\n.bin", 9, "ff"}, {"plain.bin", 0, ""}};
    EXPECT_EQ(FilesFromJson(FilesToJson(files)), files);
    EXPECT_TRUE(FilesFromJson("").empty());
    EXPECT_TRUE(FilesFromJson("[]").empty());
    EXPECT_EQ(FilesFromJson(R"([{"path":"a","size":1,"sha256":"x"},{"path":)").size(), 1u);
}

}  // namespace
}  // namespace ostrel
