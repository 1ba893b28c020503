// A small INI file: ordered sections of ordered (name, value) pairs, names
// compared exactly. Used for the settings and for the port map.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ostrel {

class IniFile {
public:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };

    void SetPath(std::string path) { path_ = std::move(path); }
    const std::string& Path() const { return path_; }

    // False when the file does not exist or cannot be opened.
    bool ReadFile();
    // False when the file cannot be written; lastError says why.
    bool WriteFile();

    std::string GetValue(const std::string& section, const std::string& name);
    int GetValueI(const std::string& section, const std::string& name);
    double GetValueF(const std::string& section, const std::string& name);

    bool SetValue(const std::string& section, const std::string& name, const std::string& value, bool create = true);
    bool SetValueI(const std::string& section, const std::string& name, int value);
    bool SetValueF(const std::string& section, const std::string& name, double value);

    bool DeleteValue(const std::string& section, const std::string& name);
    bool DeleteKey(const std::string& section);

    const std::vector<Section>& Sections() const { return sections_; }
    const std::string& LastError() const { return lastError_; }

private:
    Section* FindSection(const std::string& name);

    std::string path_;
    std::vector<Section> sections_;
    std::string lastError_;
};

}  // namespace ostrel
