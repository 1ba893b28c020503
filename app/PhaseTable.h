// The console's "-Timing" table: each job's phases with their start, their
// time and the bytes that crossed the line both ways, printed once every
// job has ended.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/JobListener.h"

namespace ostrel {

class PhaseTable : public JobListener {
public:
    void JobStarted(const JobStart&) override {}
    void JobsRunning(const std::vector<JobLine>&) override {}
    void JobEnded(const JobEnd& end) override { ended_.push_back(end); }
    // One table per job, in the order the jobs ended.
    void Print(std::ostream& out) const;

private:
    std::vector<JobEnd> ended_;
};

}  // namespace ostrel
