// Bit strings held in string variables, and fields of hexadecimal vectors.
// A bit string is little-endian: bit b is bit (b mod 8) of byte (b div 8).
// Each operation works on a 5-byte window starting at byte (b div 8);
// window bytes past the end of the string read as zero and are never
// written, so a string never grows.
#include <cstdint>
#include <string>

#include "core/Exceptions.h"
#include "package/interp/BuiltinFunctionSupport.h"

namespace ostrel::builtin {
namespace {

constexpr std::size_t kWindowBytes = 5;

std::uint64_t ReadWindow(const std::string& bits, std::size_t firstByte) {
    std::uint64_t window = 0;
    for (std::size_t i = 0; i < kWindowBytes; ++i) {
        if (firstByte + i < bits.size())
            window |= std::uint64_t{static_cast<unsigned char>(bits[firstByte + i])} << (8 * i);
    }
    return window;
}

void WriteWindow(std::string& bits, std::size_t firstByte, std::uint64_t window) {
    for (std::size_t i = 0; i < kWindowBytes && firstByte + i < bits.size(); ++i)
        bits[firstByte + i] = static_cast<char>(window >> (8 * i));
}

// The value shifted to its bit position as a 32-bit integer, widened to 40
// bits by copying its sign into the fifth byte.
std::uint64_t Mask(std::int32_t start, std::int32_t value) {
    const std::uint32_t shifted = static_cast<std::uint32_t>(value) << (start % 8);
    std::uint64_t mask = shifted;
    if (shifted & 0x80000000u) mask |= std::uint64_t{0xFF} << 32;
    return mask;
}

// Sets or clears the mask's bits in a string variable. Negative bit
// positions address nothing and leave the string as it is.
std::int32_t ChangeBits(BuiltinContext& context, const ArgumentList& args, bool set) {
    RequireCount(args, 3);
    if (!args[0].isVariable()) throw cvBadParameterTypeException("Bad parameter type");
    std::string bits = args[0].stringValue(context.set);
    const std::int32_t start = args[1].integerValue(context.set);
    const std::int32_t value = args[2].integerValue(context.set);
    if (start >= 0) {
        const std::size_t firstByte = static_cast<std::size_t>(start / 8);
        std::uint64_t window = ReadWindow(bits, firstByte);
        window = set ? window | Mask(start, value) : window & ~Mask(start, value);
        WriteWindow(bits, firstByte, window);
    }
    context.set.setString(args[0].text(), bits);
    return 1;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::int32_t BitExtract(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 3);
    const std::string bits = args[0].stringValue(context.set);
    const std::int32_t start = args[1].integerValue(context.set);
    std::int32_t size = args[2].integerValue(context.set);
    if (static_cast<std::uint32_t>(start) >= 8 * std::uint64_t{bits.size()}) return 0;
    if (size <= 0) return 0;
    if (size > 32) size = 32;
    const std::uint64_t window = ReadWindow(bits, static_cast<std::size_t>(start / 8)) >> (start % 8);
    return static_cast<std::int32_t>(window & ((std::uint64_t{1} << size) - 1));
}

std::int32_t BitSet(BuiltinContext& context, const ArgumentList& args) { return ChangeBits(context, args, true); }

std::int32_t BitClear(BuiltinContext& context, const ArgumentList& args) { return ChangeBits(context, args, false); }

std::int32_t BitTest(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 3);
    const std::string bits = args[0].stringValue(context.set);
    const std::int32_t start = args[1].integerValue(context.set);
    const std::int32_t value = args[2].integerValue(context.set);
    if (start < 0) return 0;
    return (ReadWindow(bits, static_cast<std::size_t>(start / 8)) & Mask(start, value)) != 0;
}

// Bit positions count from 1, the least significant bit of the last digit.
std::int32_t ExtractVectorField(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 3);
    const std::string vector = args[0].stringValue(context.set);
    if (vector.empty()) throw cvBadParameterTypeException("Bad parameter type (empty string)");
    const std::int32_t start = args[1].integerValue(context.set);
    const std::int32_t size = args[2].integerValue(context.set);
    if (size >= 33) throw cvBadParameterTypeException("Vector fields size cannot exceed 32");
    for (char c : vector) {
        if (HexDigitValue(c) < 0) throw cvBadParameterTypeException("Bad parameter type (not a proper vector)");
    }
    const std::int64_t bitCount = 4 * static_cast<std::int64_t>(vector.size());
    std::uint32_t field = 0;
    for (std::int32_t i = 0; i < size; ++i) {
        const std::int64_t position = std::int64_t{start} + i - 1;  // 0-based from the last digit
        if (position < 0 || position >= bitCount) continue;
        const char digit = vector[vector.size() - 1 - static_cast<std::size_t>(position / 4)];
        if ((HexDigitValue(digit) >> (position % 4)) & 1) field |= std::uint32_t{1} << i;
    }
    return static_cast<std::int32_t>(field);
}

}  // namespace ostrel::builtin
