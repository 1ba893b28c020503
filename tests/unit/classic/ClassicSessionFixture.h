// A classic session over the in-memory line, for tests of one step: the
// job, its facts, the port (opened), the visible state, and a directory for
// the files the job names.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "classic/engine/CClassicPort.h"
#include "classic/engine/ClassicSession.h"
#include "tests/support/TempDir.h"
#include "tests/support/FakeLine.h"

namespace ostrel::test {

class ClassicSessionFixture : public ::testing::Test {
protected:
    ClassicSessionFixture() {
        job.workingDirectory = dir.path().string();
        port.open(2400);
        target->rates.clear();
    }

    // Writes a file of the given bytes into the working directory.
    std::string file(const std::string& name, const Bytes& bytes) {
        return dir.write(name, std::string(bytes.begin(), bytes.end()));
    }
    static Bytes pattern(std::size_t size, std::uint8_t seed = 1) {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
        return bytes;
    }
    // The writes that start with a byte.
    std::vector<Bytes> writesStartingWith(std::uint8_t first) const {
        std::vector<Bytes> found;
        for (const Bytes& w : target->writes) {
            if (!w.empty() && w[0] == first) found.push_back(w);
        }
        return found;
    }

    TempDir dir{"classic"};
    std::shared_ptr<FakeTarget> target = ClassicTarget();
    StopEvent stop;
    classic::ClassicTimings timings;
    classic::ClassicJob job;
    classic::ClassicJobFacts facts;
    classic::ClassicJobState state;
    classic::CClassicPort port{std::make_unique<FakeLine>(target), stop, timings};
    classic::ClassicSession session{job, facts, port, timings, state};
};

}  // namespace ostrel::test
