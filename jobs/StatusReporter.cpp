#include "jobs/StatusReporter.h"

namespace ostrel {
namespace {

thread_local StatusReporter* currentReporter = nullptr;

}  // namespace

ProgressScope::ProgressScope(ProgressScope&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }

ProgressScope::~ProgressScope() {
    if (owner_) owner_->Close();
}

void ProgressScope::Update(std::uint32_t position) {
    if (owner_) owner_->Update(position);
}

void ProgressScope::SetBlock(std::uint32_t size) {
    if (owner_) owner_->blockSize_ = size;
}

std::uint32_t ProgressScope::Commit() {
    if (!owner_) return 0;
    const std::uint32_t committed = owner_->blockSize_;
    owner_->done_ += committed;
    owner_->blockSize_ = 0;
    return committed;
}

StatusReporter::StatusReporter(JobStatus& status, std::function<void()> announce)
    : status_(status), announce_(std::move(announce)) {}

StatusReporter::~StatusReporter() {
    // Clears the pointer just when it is still this reporter, so one made current later stays in
    // place.
    if (current_ && currentReporter == this) currentReporter = nullptr;
}

StatusReporter* StatusReporter::Current() { return currentReporter; }

void StatusReporter::MakeCurrent() {
    currentReporter = this;
    current_ = true;
}

ProgressScope StatusReporter::OpenScope(std::uint32_t total) {
    if (scopeActive_) return ProgressScope(nullptr);
    scopeActive_ = true;
    total_ = total;
    blockSize_ = 0;
    done_ = 0;
    return ProgressScope(this);
}

void StatusReporter::Update(std::uint32_t position) {
    // Avoids a division by zero; progress then stays put until Close.
    if (total_ == 0) return;
    if (blockSize_ != 0 && position > blockSize_) position = blockSize_;
    // 64 bits: position + done may pass 32 bits on the largest images.
    const std::uint64_t reached = std::uint64_t{position} + done_;
    // With total 1000, 400 done and a block of 200, position 250 is clipped to 200 and gives 600,
    // so 60.
    status_.progress = total_ < reached ? 100 : static_cast<int>(reached * 100 / total_);
}

void StatusReporter::Close() {
    status_.progress = 100;
    scopeActive_ = false;
}

}  // namespace ostrel
