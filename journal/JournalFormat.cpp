#include "journal/JournalFormat.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/JsonText.h"
#include "journal/JournalFiles.h"

namespace ostrel {
namespace {

std::string Hex(std::int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

std::string Seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

template <typename T>
std::string OrEmpty(const std::optional<T>& value) {
    if (!value) return "";
    if constexpr (std::is_same_v<T, std::string>)
        return *value;
    else if constexpr (std::is_same_v<T, bool>)
        return *value ? "1" : "0";
    else
        return std::to_string(*value);
}

void PrintJson(std::ostream& out, const JournalRow& row) {
    JsonObject object;
    auto optionalText = [&](const char* name, const std::optional<std::string>& value) {
        value ? object.Text(name, *value) : object.Null(name);
    };
    auto optionalInt = [&](const char* name, const std::optional<std::int64_t>& value) {
        value ? object.Int(name, *value) : object.Null(name);
    };
    object.Int("id", row.id).Text("started_at", row.startedAt).Text("ended_at", row.endedAt);
    object.Text("host", row.host).Text("program", row.program).Text("version", row.version);
    object.Text("port", row.port).Text("device", row.device).Text("origin", row.origin);
    optionalText("flash_name", row.flashName);
    optionalInt("flash_id", row.flashId);
    optionalInt("flash_size", row.flashSize);
    optionalInt("ram_size", row.ramSize);
    object.Raw("files", FilesToJson(row.files)).Text("rate", row.rate).Int("code", row.code);
    object.Text("message", row.message).Text("result_line", row.resultLine);
    row.verified ? object.Bool("verified", *row.verified) : object.Null("verified");
    object.Int("bytes_sent", row.bytesSent).Real("elapsed_s", row.elapsedSeconds);
    optionalInt("station_index", row.stationIndex);
    out << object.Done() << '\n';
}

// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

void PrintCsv(std::ostream& out, const std::vector<JournalRow>& rows) {
    out << "id,started_at,ended_at,host,program,version,port,device,origin,flash_name,flash_id,flash_size,"
           "ram_size,files,rate,code,message,result_line,verified,bytes_sent,elapsed_s,station_index\r\n";
    for (const auto& row : rows) {
        const std::vector<std::string> fields = {std::to_string(row.id),
                                                 row.startedAt,
                                                 row.endedAt,
                                                 row.host,
                                                 row.program,
                                                 row.version,
                                                 row.port,
                                                 row.device,
                                                 row.origin,
                                                 OrEmpty(row.flashName),
                                                 OrEmpty(row.flashId),
                                                 OrEmpty(row.flashSize),
                                                 OrEmpty(row.ramSize),
                                                 FilesToJson(row.files),
                                                 row.rate,
                                                 std::to_string(row.code),
                                                 row.message,
                                                 row.resultLine,
                                                 OrEmpty(row.verified),
                                                 std::to_string(row.bytesSent),
                                                 Seconds(row.elapsedSeconds),
                                                 OrEmpty(row.stationIndex)};
        for (std::size_t i = 0; i < fields.size(); ++i) out << (i ? "," : "") << CsvField(fields[i]);
        out << "\r\n";
    }
}

std::string FileNames(const std::vector<JournalFile>& files) {
    std::string names;
    for (const auto& file : files) {
        if (!names.empty()) names += ' ';
        names += std::filesystem::path(file.path).filename().string();
    }
    return names;
}

// "2027-01-03T15:24:06.123Z" as "2027-01-03 15:24:06".
std::string Readable(std::string time) {
    if (time.size() >= 19) time = time.substr(0, 19);
    if (time.size() > 10 && time[10] == 'T') time[10] = ' ';
    return time;
}

void PrintTable(std::ostream& out, const std::vector<JournalRow>& rows) {
    using Cells = std::vector<std::string>;
    std::vector<Cells> table = {
        {"id", "started (UTC)", "port", "origin", "flash id", "code", "seconds", "verified", "message", "files"}};
    for (const auto& row : rows) {
        table.push_back({std::to_string(row.id), Readable(row.startedAt), row.port, row.origin,
                         row.flashId ? Hex(*row.flashId) : "-", std::to_string(row.code), Seconds(row.elapsedSeconds),
                         row.verified ? (*row.verified ? "yes" : "no") : "-", row.message, FileNames(row.files)});
    }
    std::vector<std::size_t> widths(table.front().size(), 0);
    for (const auto& cells : table) {
        for (std::size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], cells[i].size());
    }
    for (const auto& cells : table) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            line += cells[i];
            if (i + 1 < cells.size()) line += std::string(widths[i] - cells[i].size() + 2, ' ');
        }
        out << line << '\n';
    }
    if (rows.empty()) out << "(no jobs)\n";
}

}  // namespace

void PrintJournal(std::ostream& out, const std::vector<JournalRow>& rows, JournalFormat format) {
    switch (format) {
        case JournalFormat::Json:
            for (const auto& row : rows) PrintJson(out, row);
            break;
        case JournalFormat::Csv: PrintCsv(out, rows); break;
        case JournalFormat::Table: PrintTable(out, rows); break;
    }
}

}  // namespace ostrel
