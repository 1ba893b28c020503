// A program held in memory, read as a named source (what the boot methods
// and the installation send).
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "package/archive/cvNamedSource.h"

namespace ostrel {

class ProgramSource : public cvNamedSource {
public:
    explicit ProgramSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t read(void* buffer, std::size_t n) override {
        const std::size_t count = std::min(n, bytes_.size() - position_);
        if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return count;
    }
    bool atEnd() const override { return position_ == bytes_.size(); }
    std::uint64_t size() const override { return bytes_.size(); }
    std::tm modificationTime() const override { return {}; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace ostrel
