#include "link/boot/BootLine.h"

#include "core/Exceptions.h"
#include "link/frame/Checks.h"

namespace ostrel {

std::uint8_t RateCodeOf(std::span<const RateCode> table, int speed) {
    for (const RateCode& row : table)
        if (row.speed == speed) return row.code;
    throw cvBootFatalFailureException("Unsupported baud rate");
}

Bytes WithXorCheck(Bytes packet) {
    packet.push_back(XorOf(packet.data(), packet.size()));
    return packet;
}

Bytes WithSumCheck(Bytes packet) {
    const auto pair = SumCheckPair(packet.data(), packet.size());
    packet.insert(packet.end(), pair.begin(), pair.end());
    return packet;
}

Bytes Joined(Bytes head, const std::uint8_t* data, std::size_t count) {
    // The two spare bytes leave room for the check that WithXorCheck or WithSumCheck can append,
    // which spares a reallocation when the packet is moved on.
    head.reserve(head.size() + count + 2);
    head.insert(head.end(), data, data + count);
    return head;
}

void AppendLittleEndian32(Bytes& out, std::uint32_t value) {
    // The lowest byte goes first: 0x12345678 is appended as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t LittleEndian32(const std::uint8_t* in) {
    return std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) | (std::uint32_t{in[2]} << 16) |
           (std::uint32_t{in[3]} << 24);
}

void Send(cvSerialPort& port, const Bytes& bytes) { port.write(bytes.data(), static_cast<int>(bytes.size())); }

std::uint8_t ReadByte(cvSerialPort& port, int timeoutMs) {
    std::uint8_t byte = 0;
    if (port.read(&byte, 1, timeoutMs) != 1) throw cvPortTimeoutException();
    return byte;
}

void SetLine8N1(cvSerialPort& port, int speed) { port.setLine(speed, 0, 0); }

void SetPcSpeed(cvSerialPort& port, int speed) {
    bool done = false;
    try {
        done = port.setBaudRate(speed);
    } catch (const cvPortException&) {
    }
    if (!done) throw cvBootFatalFailureException("Cannot configure the PC serial port (is this speed supported?)");
}

std::size_t ReadChunk(cvNamedSource& source, std::uint8_t* buffer, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const std::size_t n = source.read(buffer + got, count - got);
        // A read may give fewer bytes than asked, so just zero counts as the end.
        if (n == 0) break;
        got += n;
    }
    return got;
}

}  // namespace ostrel
