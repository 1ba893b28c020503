// Helpers shared by the tests of archives and binary files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "core/Exceptions.h"
#include "tests/support/TempDir.h"

namespace ostrel::test {

// Bytes that deflate poorly, so that a member spans many inflate rounds.
inline std::string Noise(std::size_t n) {
    std::string bytes(n, '\0');
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The message of the cvIOException that action raises, or "" when none.
inline std::string IoErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const cvIOException& error) {
        EXPECT_EQ(error.code(), 130);
        return error.message();
    }
    return "";
}

// Replaces the bytes at the first place where `what` occurs in a file.
inline void Patch(const std::string& path, const std::string& what, const std::string& with) {
    std::string bytes = TempDir::read(path);
    const auto at = bytes.find(what);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, with.size(), with);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace ostrel::test
