// The steps of a classic job after the port is open, in their order. Each
// step that fails sets the job's code and status and ends the sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "classic/engine/ClassicConnection.h"
#include "classic/engine/ClassicSession.h"

namespace ostrel::classic {

struct SequenceHooks {
    std::function<void()> refresh;
    std::function<void()> flashDetected;
};

class ClassicJobSequence {
public:
    ClassicJobSequence(ClassicSession& session, const SequenceHooks& hooks, std::string programDirectory,
                       ProgramVersion version, std::uint32_t randomSeed)
        : s_(session),
          hooks_(hooks),
          programDirectory_(std::move(programDirectory)),
          version_(version),
          seed_(randomSeed) {}

    // True when the job succeeded; false on a failure or a stop.
    bool run();

private:
    bool connect();
    bool externalRam();
    bool flash();
    bool binaries();
    bool commonTail();
    bool terminate();
    bool proceed() const { return !s_.stopped(); }

    ClassicSession& s_;
    const SequenceHooks& hooks_;
    std::string programDirectory_;
    ProgramVersion version_;
    std::uint32_t seed_;
};

}  // namespace ostrel::classic
