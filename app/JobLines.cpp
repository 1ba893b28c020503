#include "app/JobLines.h"

#include <algorithm>
#include <cstdio>

#include "core/LocalTime.h"

namespace ostrel {
namespace {

constexpr int kBarCells = 20;

std::string Texts(const JobLine& line) {
    if (line.detail.empty()) return line.status;
    if (line.status.empty()) return line.detail;
    return line.status + " - " + line.detail;
}

std::string Timestamp() { return LocalTimeText("%H:%M:%S"); }

}  // namespace

std::string Speed(double bytesPerSecond) {
    char text[32];
    if (bytesPerSecond < 1000)
        std::snprintf(text, sizeof text, "%5.0f B/s", bytesPerSecond);
    else if (bytesPerSecond < 1000000)
        std::snprintf(text, sizeof text, "%5.1f kB/s", bytesPerSecond / 1000);
    else
        std::snprintf(text, sizeof text, "%5.1f MB/s", bytesPerSecond / 1000000);
    return text;
}

// A negative value means unknown. Minutes are not carried into hours: 3700 seconds read "61:40".
std::string Duration(int seconds) {
    if (seconds < 0) return "--:--";
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

std::string FiguresText(const BarFigures& figures) {
    return Speed(figures.bytesPerSecond) + " " + Duration(figures.elapsedSeconds) + " " +
           Duration(figures.secondsLeft) + " left ";
}

int WholeSeconds(JobLinesDisplay::Clock::duration span) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(span).count());
}

std::string BarLine(const JobLine& line, int width, const std::optional<BarFigures>& figures) {
    const int progress = std::clamp(line.progress, 0, 100);
    // Integer division rounds down, so 47% fills 9 of the 20 cells and the bar is full only at
    // 100%.
    const int filled = progress * kBarCells / 100;
    std::string percent = std::to_string(progress) + "%";
    // Pads to the four characters of "100%": "7%" gets two blanks. The minimum keeps the unsigned
    // subtraction from wrapping.
    percent.insert(0, 4 - std::min<std::size_t>(4, percent.size()), ' ');
    std::string text = line.port + " [" + std::string(filled, '#') + std::string(kBarCells - filled, '.') + "] " +
                       percent + " " + (figures ? FiguresText(*figures) : "") + Texts(line);
    // A bar that wrapped would take two rows, while Clear() counts one row for each. A width of 0
    // or less turns the cut off.
    if (width > 0 && text.size() > static_cast<std::size_t>(width)) text.resize(static_cast<std::size_t>(width));
    return text;
}

void JobLinesDisplay::Show(const std::vector<JobLine>& lines) {
    if (terminal_)
        Redraw(lines);
    else
        Log(lines);
}

void JobLinesDisplay::Clear() {
    // With no bars drawn the sequence must not be sent: terminals take a count of 0 as 1, and the
    // line above would be erased.
    if (!terminal_ || drawn_ == 0) return;
    out_ << "\x1b[" << drawn_ << "F\x1b[J" << std::flush;
    drawn_ = 0;
}

// The speed is measured over a second or more, so that it does not jump
// with every frame; the time left is the current step's pace carried on.
BarFigures JobLinesDisplay::FiguresOf(const JobLine& line, Clock::time_point now) {
    constexpr auto kSpeedWindow = std::chrono::seconds(1);
    auto [entry, fresh] = timings_.try_emplace(line.port);
    Timing& timing = entry->second;
    if (fresh) timing = {now, now, now, line.bytes, 0, line.progress};
    // Progress that falls, say from 100 to 0, is taken as the start of a new step, and the
    // estimate begins again from there.
    if (line.progress < timing.progress) timing.stepStarted = now;
    timing.progress = line.progress;
    if (now - timing.sampled >= kSpeedWindow) {
        const double seconds = std::chrono::duration<double>(now - timing.sampled).count();
        timing.bytesPerSecond = std::max<double>(0, static_cast<double>(line.bytes - timing.sampledBytes) / seconds);
        timing.sampled = now;
        timing.sampledBytes = line.bytes;
    }
    BarFigures figures{timing.bytesPerSecond, WholeSeconds(now - timing.started), -1};
    const int stepSeconds = WholeSeconds(now - timing.stepStarted);
    if (line.progress > 0 && line.progress < 100 && stepSeconds > 0)
        figures.secondsLeft = stepSeconds * (100 - line.progress) / line.progress;
    return figures;
}

void JobLinesDisplay::Redraw(const std::vector<JobLine>& lines) {
    // Must come before drawn_ is replaced, as the old count tells how far up to go.
    Clear();
    if (widthSource_) width_ = widthSource_();
    const Clock::time_point now = Clock::now();
    for (const JobLine& line : lines) out_ << BarLine(line, width_, FiguresOf(line, now)) << "\x1b[K\n";
    drawn_ = lines.size();
    out_ << std::flush;
}

void JobLinesDisplay::Log(const std::vector<JobLine>& lines) {
    for (const JobLine& line : lines) {
        auto previous = logged_.find(line.port);
        // Progress counts by tens: going from 41 to 49 logs nothing, reaching 50 does.
        const bool changed = previous == logged_.end() || previous->second.status != line.status ||
                             previous->second.detail != line.detail ||
                             previous->second.progress / 10 != line.progress / 10;
        if (!changed) continue;
        out_ << Timestamp() << " " << line.port << " " << line.progress << "% " << Texts(line) << "\n";
        logged_[line.port] = line;
    }
    out_ << std::flush;
}

}  // namespace ostrel
