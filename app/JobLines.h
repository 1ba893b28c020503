// The running jobs as the console shows them: one live bar per port on a
// terminal, redrawn in place; otherwise a timestamped line whenever a
// port's status or detail changes or its progress reaches another tenth.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ostrel {

// What the job learnt of its module; the flash name stays empty until then.
struct JobTarget {
    std::string flashName;
    std::int32_t flashId = 0;
    std::int32_t flashSize = 0;
    std::int32_t ramSize = 0;
    bool operator==(const JobTarget&) const = default;
};

struct JobLine {
    std::string port;
    std::string status;
    std::string detail;
    int progress = 0;
    std::int64_t bytes = 0;  // sent on the line so far
    JobTarget target = {};
    bool operator==(const JobLine&) const = default;
};

class JobLinesDisplay {
public:
    JobLinesDisplay(std::ostream& out, bool terminal, int width = 80)
        : out_(out), terminal_(terminal), width_(width) {}

    void Show(const std::vector<JobLine>& lines);
    // Removes the bars from the terminal before other output follows.
    void Clear();

private:
    void Redraw(const std::vector<JobLine>& lines);
    void Log(const std::vector<JobLine>& lines);

    std::ostream& out_;
    bool terminal_;
    int width_;
    std::size_t drawn_ = 0;
    std::map<std::string, JobLine> logged_;
};

// "COM1 [#####.....]  50% status - detail", cut to `width` characters.
std::string BarLine(const JobLine& line, int width);

}  // namespace ostrel
