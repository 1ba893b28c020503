#include "sim/downloader/Reply.h"

#include <cstdlib>
#include <sstream>

namespace ostrel::sim::downloader {

using Kind = ReplyPart::Kind;

// The first part that is neither a message nor raw bytes decides. Message then Error is a refusal;
// PlainStep then Error is accepted and fails later. With no deciding part, as in an empty reply,
// the command is accepted.
bool Reply::accepted() const {
    for (const auto& part : parts) {
        if (part.kind == Kind::Message || part.kind == Kind::Raw) continue;
        return part.kind != Kind::Error && part.kind != Kind::Failed && part.kind != Kind::Full &&
               part.kind != Kind::CantDo;
    }
    return true;
}

std::uint32_t Reply::countedSteps() const {
    // A scripted count wins even when it is 0 or disagrees with the parts. Without one,
    // "plain,msg:hi,data:01" counts 2, as the message is no step.
    if (stepCount) return *stepCount;
    std::uint32_t n = 0;
    for (const auto& part : parts) {
        if (part.kind == Kind::PlainStep || part.kind == Kind::DataStep) ++n;
    }
    return n;
}

Reply Reply::plain(std::uint32_t estimate, unsigned busy) {
    ReplyPart step{Kind::PlainStep, estimate};
    step.busy = busy;
    // The empty second member leaves stepCount unset, so the count comes from the parts.
    return Reply{{step}, {}};
}

Reply Reply::data(Bytes bytes) { return Reply{{ReplyPart{Kind::DataStep, 0, std::move(bytes)}}, {}}; }

Reply Reply::integer(std::uint32_t value) {
    Bytes bytes;
    appendBig32(bytes, value);
    return data(std::move(bytes));
}

Reply Reply::text(const std::string& text) { return data(Bytes(text.begin(), text.end())); }

Reply Reply::error(std::uint32_t number) { return Reply{{ReplyPart{Kind::Error, number}}, {}}; }

Reply Reply::refusal(Kind kind) { return Reply{{ReplyPart{kind}}, {}}; }

namespace {

bool number(const std::string& text, std::uint32_t& value) {
    char* end = nullptr;
    value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), &end, 0));
    return !text.empty() && *end == '\0';
}

// Takes two digits per byte without separators, so "0A1F" gives 0x0A and 0x1F. Empty text is valid
// and gives no bytes; an odd length is refused. On failure the bytes read so far stay in the
// output, which the callers then discard.
bool hexBytes(const std::string& text, Bytes& bytes) {
    if (text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        bytes.push_back(static_cast<std::uint8_t>(std::strtoul(pair.c_str(), &end, 16)));
        if (*end != '\0') return false;
    }
    return true;
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

std::optional<Reply> parseReplyScript(const std::string& script, std::string& error) {
    Reply reply;
    std::stringstream stream(script);
    std::string item;
    while (std::getline(stream, item, ',')) {
        const auto colon = item.find(':');
        const std::string word = item.substr(0, colon);
        const std::string argument = colon == std::string::npos ? "" : item.substr(colon + 1);
        std::uint32_t n = 0;
        const bool numeric = number(argument, n);
        auto bad = [&](const char* what) {
            error = "reply item \"" + item + "\": " + what;
            return std::nullopt;
        };
        ReplyPart* lastPlain =
            reply.parts.empty() || reply.parts.back().kind != Kind::PlainStep ? nullptr : &reply.parts.back();
        if (word == "premsg" || word == "msg") {
            reply.parts.push_back({word == "premsg" ? Kind::Message : Kind::MessageStep, 0, textBytes(argument)});
        } else if (word == "error" || word == "steperror") {
            if (!numeric) return bad("expected an error number");
            reply.parts.push_back({Kind::Error, n});
        } else if (word == "fail" || word == "stepfail") {
            reply.parts.push_back({Kind::Failed});
        } else if (word == "full") {
            reply.parts.push_back({Kind::Full});
        } else if (word == "cantdo") {
            reply.parts.push_back({Kind::CantDo});
        } else if (word == "count") {
            if (!numeric) return bad("expected a step count");
            reply.stepCount = n;
        } else if (word == "plain") {
            if (!argument.empty() && !numeric) return bad("expected a time estimate in ms");
            reply.parts.push_back({Kind::PlainStep, n});
        } else if (word == "busy" || word == "note") {
            if (lastPlain == nullptr) return bad("must follow a plain step");
            if (word == "note") {
                lastPlain->notes.push_back(argument);
            } else if (!numeric) {
                return bad("expected a count");
            } else {
                lastPlain->busy = n;
            }
        } else if (word == "data") {
            Bytes bytes;
            if (!hexBytes(argument, bytes)) return bad("expected hex bytes");
            reply.parts.push_back({Kind::DataStep, 0, bytes});
        } else if (word == "text") {
            reply.parts.push_back({Kind::DataStep, 0, textBytes(argument)});
        } else if (word == "int") {
            if (!numeric) return bad("expected a number");
            Bytes bytes;
            appendBig32(bytes, n);
            reply.parts.push_back({Kind::DataStep, 0, bytes});
        } else if (word == "raw") {
            Bytes bytes;
            if (!hexBytes(argument, bytes)) return bad("expected hex bytes");
            reply.parts.push_back({Kind::Raw, 0, bytes});
        } else if (word == "complete") {
            reply.parts.push_back({Kind::Complete});
        } else {
            return bad("unknown item");
        }
    }
    return reply;
}

}  // namespace ostrel::sim::downloader
