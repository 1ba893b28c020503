/*
 * Turns a job listener's callbacks into JSON objects, one per line, each flushed as it is written.
 * JobStarted opens a state for the port, JobsRunning compares every line with that state to decide
 * which events are due, and JobEnded takes the state away for the elapsed time. The states live in
 * ports_, so a callback needs no more than the port's name to find them. Summary reads only the
 * counters that JobEnded raises and therefore belongs after the last end.
 */
#include "app/JsonEventWriter.h"

#include <cstdio>

#include "core/JsonText.h"

namespace ostrel {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(250);

double Seconds(JsonEventWriter::Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// An event's object: "event" first, then its fields.
JsonObject Object(const char* event) {
    JsonObject object;
    object.Text("event", event);
    return object;
}

// The opening bracket counts as one character, so a size above 1 means that an object is already
// there and a comma is due. No phases give "[]".
std::string PhasesArray(const std::vector<PhaseRecord>& phases) {
    std::string json = "[";
    for (const PhaseRecord& phase : phases) {
        JsonObject object;
        object.Text("name", phase.name);
        if (!phase.file.empty()) object.Text("file", phase.file);
        object.Real("start", phase.startSeconds)
            .Real("seconds", phase.seconds)
            .Int("sent", static_cast<std::int64_t>(phase.sent))
            .Int("received", static_cast<std::int64_t>(phase.received));
        json += (json.size() > 1 ? "," : "") + object.Done();
    }
    return json + "]";
}

}  // namespace

// Flushed per object, so that a script reading through a pipe sees an event when it happens and
// not when a buffer fills.
void JsonEventWriter::Emit(const std::string& object) { out_ << object << "\n" << std::flush; }

void JsonEventWriter::JobStarted(const JobStart& start) {
    PortState& state = ports_.Started(start.port);
    // Setting lastProgress to the start holds the first "progress" back for a full interval and
    // makes its rate count from the start.
    state.started = state.lastProgress = Clock::now();
    state.totalBytes = start.totalBytes;
    std::string files = "[";
    for (const std::string& file : start.files) files += (files.size() > 1 ? "," : "") + JsonQuoted(file);
    Emit(Object("start")
             .Text("port", start.port)
             .Text("device", start.device)
             .Raw("files", files + "]")
             .Text("rate", start.rate)
             .Int("total", start.totalBytes)
             .Done());
}

void JsonEventWriter::JobsRunning(const std::vector<JobLine>& lines) {
    for (const JobLine& line : lines) {
        PortState* running = ports_.Running(line.port);
        // A line may name a port with no open start; a state is made then, so that the comparisons
        // below have something to compare with.
        PortState& state = running ? *running : ports_.Started(line.port);
        Phase(line, state);
        // The flag makes "target" a single event per start; until target.complete is set, each
        // call checks again.
        if (!state.targetShown && line.target.complete) {
            state.targetShown = true;
            Emit(Object("target")
                     .Text("port", line.port)
                     .Text("flash", line.target.flashName)
                     .Int("id", line.target.flashId)
                     .Int("size", line.target.flashSize)
                     .Int("ram", line.target.ramSize)
                     .Done());
        }
        Progress(line, state);
    }
}

void JsonEventWriter::Phase(const JobLine& line, PortState& state) {
    // A new state holds empty texts, so the first line with a status or a detail is reported as a
    // change.
    if (line.status == state.status && line.detail == state.detail) return;
    state.status = line.status;
    state.detail = line.detail;
    Emit(Object("phase").Text("port", line.port).Text("status", line.status).Text("detail", line.detail).Done());
}

void JsonEventWriter::Progress(const JobLine& line, PortState& state) {
    const Clock::time_point now = Clock::now();
    // When the bytes have not moved, lastProgress stays too, so the next rate covers the whole
    // pause. The interval also keeps the divisor below from being zero. Example: 50000 bytes more
    // after 0.5 s give 100000 bytes per second.
    if (now - state.lastProgress < kProgressInterval || line.bytes == state.lastBytes) return;
    const double rate = (line.bytes - state.lastBytes) / Seconds(now - state.lastProgress);
    state.lastProgress = now;
    state.lastBytes = line.bytes;
    Emit(Object("progress")
             .Text("port", line.port)
             .Int("bytes", line.bytes)
             .Int("total", state.totalBytes)
             .Int("percent", line.progress)
             .Int("bytesPerSecond", static_cast<std::int64_t>(rate))
             .Done());
}

void JsonEventWriter::JobEnded(const JobEnd& end) {
    // Without a state, the end stands in for the start and the elapsed time is close to zero.
    const std::optional<PortState> state = ports_.Ended(end.port);
    const Clock::time_point started = state ? state->started : Clock::now();
    (end.code == 0 ? succeeded_ : failed_) += 1;
    Emit(Object("result")
             .Text("port", end.port)
             .Int("code", end.code)
             .Text("message", end.message)
             .Text("line", end.resultLine)
             .Real("elapsed", Seconds(Clock::now() - started))
             .Int("bytes", end.bytes)
             .Bool("partial", end.partialFlash)
             .Raw("phases", PhasesArray(end.phases))
             .Done());
}

// Both counts come from JobEnded, so a job still running is in neither.
void JsonEventWriter::Summary() {
    Emit(Object("summary")
             .Int("ports", succeeded_ + failed_)
             .Int("succeeded", succeeded_)
             .Int("failed", failed_)
             .Real("elapsed", Seconds(Clock::now() - runStart_))
             .Done());
}

}  // namespace ostrel
