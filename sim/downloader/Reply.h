// The downloader's answer to a command, as a list of parts: messages before
// the acceptance, the acceptance or a refusal, then the steps (plain work,
// data, messages) and possibly an error or an early completion. The step
// count sent after the acceptance counts the plain and data steps unless a
// script fixes it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/downloader/Wire.h"

namespace ostrel::sim::downloader {

struct ReplyPart {
    enum class Kind {
        Message,      // 0x4D + frame: before the acceptance
        Error,        // 0x45 + number (refusal, or failure during the steps)
        Failed,       // 0x18
        Full,         // 0x19 (a refusal only)
        CantDo,       // 0xDD (a refusal only)
        PlainStep,    // 0xD4 + estimate, "still working" answers, notes, 0xEF
        DataStep,     // 0xAA + estimate + data frame
        MessageStep,  // 0x4D + estimate + message frame; not counted as a step
        Complete,     // 0x55: ends the reply early
        Raw,          // bytes sent as they are
    };
    Kind kind;
    std::uint32_t value = 0;              // error number; step time estimate in ms
    Bytes bytes = {};                     // data or message text
    unsigned busy = 0;                    // "still working" answers inside a plain step
    std::vector<std::string> notes = {};  // messages inside a plain step
};

struct Reply {
    std::vector<ReplyPart> parts;
    std::optional<std::uint32_t> stepCount = {};

    bool accepted() const;
    std::uint32_t countedSteps() const;

    static Reply plain(std::uint32_t estimate = 0, unsigned busy = 0);
    static Reply data(Bytes bytes);
    static Reply integer(std::uint32_t value);
    static Reply text(const std::string& text);
    static Reply error(std::uint32_t number);
    static Reply refusal(ReplyPart::Kind kind);
};

// Parses a reply script, a comma-separated list of (raw bytes and messages
// before the first other item come before the acceptance):
//   premsg:TEXT  error:N  fail  full  cantdo  count:N
//   plain[:MS]  busy:N  note:TEXT  data:HEX  text:TEXT  int:N  msg:TEXT
//   steperror:N  stepfail  complete  raw:HEX
std::optional<Reply> parseReplyScript(const std::string& script, std::string& error);

}  // namespace ostrel::sim::downloader
