#include "journal/JournalFiles.h"

#include <cstdlib>

#include "core/JsonText.h"
#include "journal/Sha256.h"

namespace ostrel {
namespace {

// Reads the JSON that FilesToJson writes: objects of string and integer
// fields inside one array. Anything else ends the reading.
class FilesReader {
public:
    explicit FilesReader(const std::string& json) : json_(json) {}

    std::vector<JournalFile> Files() {
        std::vector<JournalFile> files;
        if (!Take('[')) return files;
        if (Take(']')) return files;
        do {
            JournalFile file;
            if (!Object(file)) return files;
            files.push_back(std::move(file));
        } while (Take(','));
        return files;
    }

private:
    bool Object(JournalFile& file) {
        if (!Take('{')) return false;
        do {
            std::string name;
            if (!String(name) || !Take(':')) return false;
            if (name == "size") {
                if (!Integer(file.size)) return false;
            } else {
                std::string value;
                if (!String(value)) return false;
                if (name == "path")
                    file.path = std::move(value);
                else if (name == "sha256")
                    file.sha256 = std::move(value);
            }
        } while (Take(','));
        return Take('}');
    }

    bool String(std::string& out) {
        if (!Take('"')) return false;
        while (at_ < json_.size() && json_[at_] != '"') {
            char c = json_[at_++];
            if (c == '\\') {
                if (at_ >= json_.size()) return false;
                c = json_[at_++];
                switch (c) {
                    case 'n': c = '\n'; break;
                    case 'r': c = '\r'; break;
                    case 't': c = '\t'; break;
                    case 'u':
                        if (at_ + 4 > json_.size()) return false;
                        c = static_cast<char>(std::strtol(json_.substr(at_, 4).c_str(), nullptr, 16));
                        at_ += 4;
                        break;
                    default: break;  // '"' and '\\' stand for themselves
                }
            }
            out += c;
        }
        return Take('"');
    }

    bool Integer(std::int64_t& out) {
        Space();
        const char* begin = json_.c_str() + at_;
        char* end = nullptr;
        out = std::strtoll(begin, &end, 10);
        if (end == begin) return false;
        at_ += static_cast<std::size_t>(end - begin);
        return true;
    }

    bool Take(char c) {
        Space();
        if (at_ >= json_.size() || json_[at_] != c) return false;
        ++at_;
        return true;
    }
    void Space() {
        while (at_ < json_.size() && (json_[at_] == ' ' || json_[at_] == '\n')) ++at_;
    }

    const std::string& json_;
    std::size_t at_ = 0;
};

}  // namespace

std::string FilesToJson(const std::vector<JournalFile>& files) {
    std::string json = "[";
    for (const auto& file : files) {
        if (json.size() > 1) json += ',';
        json += JsonObject().Text("path", file.path).Int("size", file.size).Text("sha256", file.sha256).Done();
    }
    return json + "]";
}

std::vector<JournalFile> FilesFromJson(const std::string& json) { return FilesReader(json).Files(); }

std::vector<JournalFile> DescribeFiles(const std::vector<std::string>& paths) {
    std::vector<JournalFile> files;
    for (const auto& path : paths) {
        JournalFile file{path, 0, {}};
        if (auto digest = DigestOfFile(path)) {
            file.size = digest->size;
            file.sha256 = std::move(digest->sha256);
        }
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace ostrel
