/*
 * Maps 64-bit transfer sizes onto a 32-bit progress scope, clamping larger values.
 */
#include "jobs/JobStepReporter.h"

#include <algorithm>
#include <limits>

namespace ostrel {
namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

}  // namespace

void JobStepReporter::Open(std::uint64_t total) {
    // Closes the old scope first; OpenScope would otherwise return an inert one.
    scope_.reset();
    scope_.emplace(reporter_.OpenScope(static_cast<std::uint32_t>(std::min(total, kMax32))));
}

void JobStepReporter::Update(std::uint64_t position) {
    if (scope_) scope_->Update(static_cast<std::uint32_t>(std::min(position, kMax32)));
}

}  // namespace ostrel
