// The main thread's queue of job events: job threads post to it, the main
// thread waits on it. It stands where a window's message queue would be.
#pragma once

#include "core/EventQueue.h"
#include "jobs/JobEvents.h"

namespace ostrel {

class JobEventQueue : public JobEventSink, public EventQueue<JobEvent> {
public:
    void PostEvent(const JobEvent& event) override { Post(event); }
};

}  // namespace ostrel
