// Small pieces that every boot ROM protocol uses: the answer bytes, rate
// code tables, packets with their checks, one-byte answers and the switch of
// the PC side of the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "link/port/cvSerialPort.h"
#include "package/archive/cvNamedSource.h"

namespace ostrel {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kBootAck = 0x06;
inline constexpr std::uint8_t kBootNak = 0x15;

// One row of a rate table: a line speed and the code a ROM knows it by.
struct RateCode {
    int speed;
    std::uint8_t code;
};

// The code of a speed; a speed missing from the table raises
// cvBootFatalFailureException "Unsupported baud rate".
std::uint8_t RateCodeOf(std::span<const RateCode> table, int speed);

// The packet followed by the XOR of its bytes.
Bytes WithXorCheck(Bytes packet);
// The packet followed by the sum check pair over its bytes.
Bytes WithSumCheck(Bytes packet);
// The head followed by count bytes of data.
Bytes Joined(Bytes head, const std::uint8_t* data, std::size_t count);
void AppendLittleEndian32(Bytes& out, std::uint32_t value);
std::uint32_t LittleEndian32(const std::uint8_t* in);

void Send(cvSerialPort& port, const Bytes& bytes);
// One byte within the time-out; a time-out raises cvPortTimeoutException.
std::uint8_t ReadByte(cvSerialPort& port, int timeoutMs);

// 8 data bits, no parity, one stop bit at the speed.
void SetLine8N1(cvSerialPort& port, int speed);
// Switches the PC side to the speed; a port that refuses it raises
// cvBootFatalFailureException.
void SetPcSpeed(cvSerialPort& port, int speed);

// Reads until count bytes came or the source ended; returns how many.
std::size_t ReadChunk(cvNamedSource& source, std::uint8_t* buffer, std::size_t count);

}  // namespace ostrel
