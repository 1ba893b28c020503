#include "app/JobLines.h"

#include <algorithm>
#include <ctime>

namespace ostrel {
namespace {

constexpr int kBarCells = 20;

std::string Texts(const JobLine& line) {
    if (line.detail.empty()) return line.status;
    if (line.status.empty()) return line.detail;
    return line.status + " - " + line.detail;
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace

std::string BarLine(const JobLine& line, int width) {
    const int progress = std::clamp(line.progress, 0, 100);
    const int filled = progress * kBarCells / 100;
    std::string percent = std::to_string(progress) + "%";
    percent.insert(0, 4 - std::min<std::size_t>(4, percent.size()), ' ');
    std::string text = line.port + " [" + std::string(filled, '#') + std::string(kBarCells - filled, '.') + "] " +
                       percent + " " + Texts(line);
    if (width > 0 && text.size() > static_cast<std::size_t>(width)) text.resize(static_cast<std::size_t>(width));
    return text;
}

void JobLinesDisplay::Show(const std::vector<JobLine>& lines) {
    if (terminal_) Redraw(lines);
    else Log(lines);
}

void JobLinesDisplay::Clear() {
    if (!terminal_ || drawn_ == 0) return;
    out_ << "\x1b[" << drawn_ << "F\x1b[J" << std::flush;
    drawn_ = 0;
}

void JobLinesDisplay::Redraw(const std::vector<JobLine>& lines) {
    Clear();
    for (const JobLine& line : lines) out_ << BarLine(line, width_) << "\x1b[K\n";
    drawn_ = lines.size();
    out_ << std::flush;
}

void JobLinesDisplay::Log(const std::vector<JobLine>& lines) {
    for (const JobLine& line : lines) {
        auto previous = logged_.find(line.port);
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
