/*
 * Gathers the byte counts and timings of one client session and formats them as a JSON object.
 * begin clears the previous session, fromHost, toHost and late add to the sums while it runs, and
 * end writes them out. toHost marks the moment of the module's last byte, from which fromHost
 * measures the host's turnaround.
 */
#include "sim/core/SessionReport.h"

#include <algorithm>
#include <cstdio>

namespace ostrel::sim {
namespace {

double inMilliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// count, total, median, 99th percentile and maximum, in milliseconds.
std::string spread(std::vector<double> micros) {
    double total = 0, median = 0, p99 = 0, max = 0;
    for (const double micro : micros) total += micro;
    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        // With an even count this is the upper of the two middle values: index 2 of 4.
        median = micros[micros.size() / 2];
        // For 200 samples the index is 198, for 10 it is 9, the maximum. An empty list skips this
        // block and reports zeros.
        p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        max = micros.back();
    }
    char text[200];
    std::snprintf(text, sizeof text, "{\"count\":%zu,\"totalMs\":%.3f,\"medianMs\":%.4f,\"p99Ms\":%.4f,\"maxMs\":%.4f}",
                  micros.size(), total / 1000, median / 1000, p99 / 1000, max / 1000);
    return text;
}

}  // namespace

void SessionReport::begin(TimePoint now) {
    *this = SessionReport{};
    started_ = now;
    active_ = true;
}

void SessionReport::fromHost(TimePoint now, std::size_t count, bool streaming) {
    fromHost_ += count;
    // Only the first bytes after the module spoke count as a turnaround; later ones belong to the
    // same answer.
    if (!moduleSpokeLast_) return;
    moduleSpokeLast_ = false;
    const double micros = std::chrono::duration<double, std::micro>(now - lastToHost_).count();
    turnarounds_.push_back(micros);
    if (streaming) streamTurnarounds_.push_back(micros);
}

void SessionReport::toHost(TimePoint now) {
    ++toHost_;
    lastToHost_ = now;
    moduleSpokeLast_ = true;
}

void SessionReport::late(Clock::duration lateness) {
    lateSum_ += lateness;
    lateMax_ = std::max(lateMax_, lateness);
    ++lateCount_;
}

std::string SessionReport::end(int module, TimePoint now) {
    active_ = false;
    // Avoids dividing by zero when no lateness was recorded.
    const double lateMean = lateCount_ == 0 ? 0 : inMilliseconds(lateSum_) / static_cast<double>(lateCount_);
    char head[400];
    std::snprintf(head, sizeof head,
                  "{\"module\":%d,\"seconds\":%.6f,\"fromHost\":%llu,\"toHost\":%llu,\"lineSeconds\":%.6f,"
                  "\"moduleSeconds\":%.6f,\"quietSeconds\":%.6f,"
                  "\"pacingLateSeconds\":%.6f,\"pacingLateMeanMs\":%.4f,\"pacingLateMaxMs\":%.4f,",
                  module, inMilliseconds(now - started_) / 1000, static_cast<unsigned long long>(fromHost_),
                  static_cast<unsigned long long>(toHost_), inMilliseconds(line_) / 1000, inMilliseconds(work_) / 1000,
                  inMilliseconds(quiet_) / 1000, inMilliseconds(lateSum_) / 1000, lateMean, inMilliseconds(lateMax_));
    return head + std::string("\"turnaround\":") + spread(turnarounds_) +
           ",\"streamTurnaround\":" + spread(streamTurnarounds_) + "}";
}

}  // namespace ostrel::sim
