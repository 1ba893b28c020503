// What a job thread tells the main thread: that it started (or learnt new
// target information) and that it ended. The application implements the
// sink; job threads never touch the view themselves.
#pragma once

namespace ostrel {

class cvDownloadThread;

inline constexpr int kJobEndedEvent = 0x8065;    // thread: the job that ended
inline constexpr int kJobStartedEvent = 0x8066;  // portNumber: the job's port

struct JobEvent {
    int type = 0;
    int portNumber = 0;
    cvDownloadThread* thread = nullptr;
};

class JobEventSink {
public:
    virtual ~JobEventSink() = default;
    // Safe from any thread; the event is handled later on the main thread.
    virtual void PostEvent(const JobEvent& event) = 0;
};

}  // namespace ostrel
