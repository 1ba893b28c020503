#include "sim/boot/BootSettings.h"

#include <cstdlib>

#include "sim/core/Options.h"

namespace ostrel::sim::boot {

namespace {

// Base 0 accepts prefixes, so "0x10" is 16 and "010" is 8. Empty text needs its own test because
// its end pointer also rests on a terminator, and a leading minus is refused because strtoull
// would wrap it to a huge value. The value is written even when the result is false.
bool number(const std::string& text, std::uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 0);
    return !text.empty() && text[0] != '-' && *end == '\0';
}

bool parseKind(const std::string& text, AnswerKind& kind) {
    if (text == "wake") {
        kind = AnswerKind::Wake;
    } else if (text == "rate") {
        kind = AnswerKind::Rate;
    } else if (text == "block") {
        kind = AnswerKind::Block;
    } else {
        return false;
    }
    return true;
}

// "late:200" gives a delay of 200 ms, while "late:" alone fails because number() refuses empty
// text. The other actions leave the delay at zero.
bool parseAction(const std::string& text, RomFault& fault) {
    std::uint64_t ms = 0;
    if (text == "refuse") {
        fault.action = RomFault::Action::Refuse;
    } else if (text == "mute") {
        fault.action = RomFault::Action::Mute;
    } else if (text.rfind("late:", 0) == 0 && number(text.substr(5), ms)) {
        fault.action = RomFault::Action::Late;
        fault.delay = Milliseconds(ms);
    } else {
        return false;
    }
    return true;
}

// ACTION@KIND[=N[+K|+*]]; without "=" every answer of the kind.
bool parseFault(const std::string& text, RomFault& fault, std::string& error) {
    error = "--rom-fault \"" + text +
            "\": expected ACTION@KIND[=N[+K|+*]] (ACTION: late:MS, refuse, mute; "
            "KIND: wake, rate, block)";
    const auto at = text.find('@');
    const auto eq = text.find('=', at == std::string::npos ? 0 : at);
    if (at == std::string::npos || !parseAction(text.substr(0, at), fault) ||
        !parseKind(text.substr(at + 1, eq == std::string::npos ? std::string::npos : eq - at - 1), fault.kind)) {
        return false;
    }
    if (eq == std::string::npos) return true;
    const std::string where = text.substr(eq + 1);
    const auto plus = where.find('+');
    if (!number(where.substr(0, plus), fault.first) || fault.first == 0) return false;
    fault.count = 1;
    if (plus == std::string::npos) return true;
    const std::string more = where.substr(plus + 1);
    if (more == "*") {
        fault.count = 0;
        return true;
    }
    return number(more, fault.count) && fault.count > 0;
}

// An absent option succeeds and leaves the value alone, which is how the defaults survive. The
// range is checked in 64 bits before narrowing; otherwise 0x100000000 would turn into 0.
bool size32(const ModuleConfig& config, const char* name, std::uint32_t& value, std::string& error) {
    const std::string* text = config.setting(name);
    if (text == nullptr) return true;
    std::uint64_t size = 0;
    if (!parseSize(*text, size) || size > 0xFFFFFFFFull) {
        error = std::string("--") + name + " \"" + *text + "\": expected a size (like 64K, 2M, 0x1000)";
        return false;
    }
    value = static_cast<std::uint32_t>(size);
    return true;
}

// The path doubles as the program's name in logs and mismatch messages.
bool expectFile(const ModuleConfig& config, const char* name, ProgramKind kind, BootSettings& settings,
                std::string& error) {
    const std::string* path = config.setting(name);
    if (path == nullptr) return true;
    Bytes bytes;
    if (!readWholeFile(*path, bytes, error)) {
        error = std::string("--") + name + ": " + error;
        return false;
    }
    settings.expected.add({kind, *path, std::move(bytes)});
    return true;
}

// Needs settings.model for the member names, so readFamily() must have succeeded. Both members
// have to be present in the archive, or the whole option fails.
bool expectArchiveMembers(const ModuleConfig& config, BootSettings& settings, std::string& error) {
    const std::string* archive = config.setting("builtins");
    if (archive == nullptr) return true;
    const std::pair<ProgramKind, const char*> members[] = {{ProgramKind::Downloader, settings.model->downloader},
                                                           {ProgramKind::Uploader, settings.model->uploader}};
    for (const auto& [kind, member] : members) {
        Bytes bytes;
        if (!readArchiveMember(*archive, member, bytes, error)) {
            error = "--builtins: " + error;
            return false;
        }
        settings.expected.add({kind, member, std::move(bytes)});
    }
    return true;
}

bool readFamily(const ModuleConfig& config, BootSettings& settings, std::string& error) {
    const std::string* text = config.setting("family");
    std::uint64_t family = 0;
    // The model stays null when the option is missing, is not a number or names no known family,
    // so the one test below covers all three.
    if (text != nullptr && number(*text, family)) settings.model = findFamily(static_cast<int>(family));
    if (settings.model == nullptr) {
        error = "--family: expected one of " + familyList() + (text ? ", got \"" + *text + "\"" : "");
        return false;
    }
    // These defaults must be in place before size32() reads the overrides, or they would overwrite
    // what the user gave.
    settings.internalRam = settings.model->internalRam;
    settings.externalRam = settings.model->externalRam;
    settings.firstStageLength = settings.model->firstStageLength;
    return true;
}

}  // namespace

bool readBootSettings(const ModuleConfig& config, BootSettings& settings, std::string& error) {
    if (!readFamily(config, settings, error) || !size32(config, "internal-ram", settings.internalRam, error) ||
        !size32(config, "external-ram", settings.externalRam, error) ||
        !size32(config, "first-stage-length", settings.firstStageLength, error) ||
        !size32(config, "udm-batch", settings.udmBatch, error)) {
        return false;
    }
    // Zero passes as a size, so it needs its own check.
    if (settings.udmBatch == 0) {
        error = "--udm-batch: expected at least one word";
        return false;
    }
    // Held in 32 bits so that too large a value is noticed before narrowing: 0x10001 would
    // otherwise become 1. Starting from the present value keeps the default when the option is
    // absent.
    std::uint32_t info = settings.udmInfo;
    if (!size32(config, "udm-info", info, error)) return false;
    if (info > 0xFFFF) {
        error = "--udm-info: expected a 16-bit value";
        return false;
    }
    settings.udmInfo = static_cast<std::uint16_t>(info);
    if (!expectFile(config, "expect-downloader", ProgramKind::Downloader, settings, error) ||
        !expectFile(config, "expect-uploader", ProgramKind::Uploader, settings, error) ||
        !expectFile(config, "expect-ram-app", ProgramKind::RamApplication, settings, error) ||
        !expectArchiveMembers(config, settings, error)) {
        return false;
    }
    // Read after first-stage-length, so the length of a given file replaces any length set by that
    // option.
    if (const std::string* path = config.setting("expect-first-stage")) {
        Bytes bytes;
        if (!readWholeFile(*path, bytes, error)) {
            error = "--expect-first-stage: " + error;
            return false;
        }
        settings.firstStageLength = static_cast<std::uint32_t>(bytes.size());
        settings.expected.setFirstStage(std::move(bytes));
    }
    // The option may be repeated, and the order is kept because the first fault that covers an
    // answer is the one applied.
    if (auto it = config.settings.find("rom-fault"); it != config.settings.end()) {
        for (const auto& text : it->second) {
            RomFault fault;
            if (!parseFault(text, fault, error)) return false;
            settings.faults.push_back(fault);
        }
    }
    // A plain switch: its presence counts, whatever its value.
    settings.neverWakes = config.setting("rom-never-wakes") != nullptr;
    return true;
}

}  // namespace ostrel::sim::boot
