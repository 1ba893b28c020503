// The one-byte answer codes of the frame protocol: the symbolic code that
// the engine compares and the byte that travels. One table, read both ways.
#pragma once

#include <cstdint>
#include <optional>

namespace ostrel {

enum class Answer : int {
    Ack = 0,           // frame received correctly (both directions)
    Nak = 1,           // frame refused: resynchronise and repeat
    Error = 2,         // an error number follows; storing failed
    Corrupt = 3,       // command failed; data received corrupt
    Reserved = 4,      // accepted nowhere
    StepDone = 5,      // a step of a command is done
    Accepted = 6,      // request accepted, plain step, frame size set, frame taken
    DataStep = 7,      // a step that carries a data frame
    StillWorking = 8,  // keep waiting
    Refused = 9,       // command failed; medium full
    Unavailable = 10,  // command unavailable
    Complete = 11,     // command complete, data stored, stream complete
    Message = 12,      // a target message frame follows
};

struct AnswerRow {
    Answer answer;
    std::uint8_t wire;
};

inline constexpr AnswerRow kAnswerTable[] = {
    {Answer::Ack, 0x06},          {Answer::Nak, 0x15},      {Answer::Error, 0x45},       {Answer::Corrupt, 0x18},
    {Answer::Reserved, 0xE0},     {Answer::StepDone, 0xEF}, {Answer::Accepted, 0xD4},    {Answer::DataStep, 0xAA},
    {Answer::StillWorking, 0xD8}, {Answer::Refused, 0x19},  {Answer::Unavailable, 0xDD}, {Answer::Complete, 0x55},
    {Answer::Message, 0x4D},
};

constexpr std::optional<std::uint8_t> WireByteOf(Answer answer) {
    for (const auto& row : kAnswerTable)
        if (row.answer == answer) return row.wire;
    return std::nullopt;
}

constexpr std::optional<Answer> AnswerOf(std::uint8_t wire) {
    for (const auto& row : kAnswerTable)
        if (row.wire == wire) return row.answer;
    return std::nullopt;
}

}  // namespace ostrel
