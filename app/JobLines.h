// The running jobs as the console shows them: one live bar per port on a
// terminal, redrawn in place; otherwise a timestamped line whenever a
// port's status or detail changes or its progress reaches another tenth.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ostrel {

// What the job learnt of its module; the flash name stays empty until then.
struct JobTarget {
    std::string flashName;
    std::optional<std::int32_t> flashId;  // as the module reports them; none when it does not
    std::int32_t flashSize = 0;
    std::optional<std::int32_t> ramSize;
    bool complete = false;  // the module has told all it reports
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

// How a port's transfer goes: speed, time since its job began, and the time
// its current step still needs (negative while that cannot be told).
struct BarFigures {
    double bytesPerSecond = 0;
    int elapsedSeconds = 0;
    int secondsLeft = -1;
};

class JobLinesDisplay {
public:
    using Clock = std::chrono::steady_clock;

    JobLinesDisplay(std::ostream& out, bool terminal, int width = 80) : out_(out), terminal_(terminal), width_(width) {}

    void Show(const std::vector<JobLine>& lines);
    // Removes the bars from the terminal before other output follows.
    void Clear();
    // Asked before each redraw, so that the bars follow a resized terminal.
    void FollowWidth(std::function<int()> width) { widthSource_ = std::move(width); }

private:
    struct Timing {
        Clock::time_point started;
        Clock::time_point stepStarted;
        Clock::time_point sampled;
        std::int64_t sampledBytes = 0;
        double bytesPerSecond = 0;
        int progress = 0;
    };
    void Redraw(const std::vector<JobLine>& lines);
    void Log(const std::vector<JobLine>& lines);
    BarFigures FiguresOf(const JobLine& line, Clock::time_point now);

    std::ostream& out_;
    bool terminal_;
    int width_;
    std::function<int()> widthSource_;
    std::size_t drawn_ = 0;
    std::map<std::string, JobLine> logged_;
    std::map<std::string, Timing> timings_;
};

// "COM1 [#####.....]  50% status - detail", with the figures after the
// percentage when given; cut to `width` characters.
std::string BarLine(const JobLine& line, int width, const std::optional<BarFigures>& figures = std::nullopt);

}  // namespace ostrel
