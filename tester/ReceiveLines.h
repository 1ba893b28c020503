// Cuts what the modem sends into the lines that the console shows. A line
// ends after '>', carriage return, line feed or Ctrl-Z, or when 512 bytes
// have gathered. Carriage returns and line feeds are removed from a line, and
// a line left empty is not shown, so "\r\n" adds no empty line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ostrel::tamsic {

class ReceiveLines {
public:
    static constexpr std::size_t kCapacity = 512;

    // Returns the lines that the bytes complete, in order.
    std::vector<std::string> Feed(const char* data, std::size_t count);
    // Bytes that wait for the end of their line.
    const std::string& Pending() const { return buffer_; }

private:
    void Emit(std::vector<std::string>& lines);

    std::string buffer_;
};

}  // namespace ostrel::tamsic
