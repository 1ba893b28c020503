/*
 * Carries out one command frame at a time against the module's model and tells the caller what
 * must follow the reply. run() logs the command, lets a scripted reply take over, and otherwise
 * dispatches on the code; streams, rate changes, resets and uploads are only described in the
 * CommandOutcome, for the caller to perform. After a stream, closeStream() judges what the
 * receiver collected. State lasts between commands: run counts, the place in the variable list,
 * hashes of loaded plugins, and check values by flash region.
 */
#include "sim/downloader/Commands.h"

#include <zlib.h>

namespace ostrel::sim::downloader {

const char* commandName(std::uint8_t code) {
    switch (code) {
        case command::PLUGIN_CALL: return "PLUGIN_CALL";
        case command::ERASE_OBJ: return "ERASE_OBJ";
        case command::ERASE_WHOLE: return "ERASE_WHOLE";
        case command::ERASE_CUSTO: return "ERASE_CUSTO";
        case command::ERASE_EMB: return "ERASE_EMB";
        case command::INIT: return "INIT";
        case command::VALIDATE: return "VALIDATE";
        case command::EEPROM_PRG: return "EEPROM_PRG";
        case command::FLASH_REMAP: return "FLASH_REMAP";
        case command::INIT_CUSTO: return "INIT_CUSTO";
        case command::GET_FWCKSUM: return "GET_FWCKSUM";
        case command::HWDETECT: return "HWDETECT";
        case command::PORT_RATE: return "PORT_RATE";
        case command::UPLOAD: return "UPLOAD";
        case command::RESET: return "RESET";
        case command::RESET_FWARE: return "RESET_FWARE";
        case command::FINAL_RESET: return "FINAL_RESET";
        default: return "-";
    }
}

// A payload too short to hold a code is refused before it is logged or counted. Byte 0 is not
// tested here, because the caller has already matched it against the command mark.
CommandOutcome Commands::run(const Bytes& payload) {
    if (payload.size() < 2) return {Reply::refusal(ReplyPart::Kind::CantDo)};
    const std::uint8_t code = payload[1];
    const Bytes arguments(payload.begin() + 2, payload.end());
    char head[32];
    std::snprintf(head, sizeof head, "%02X %s ", code, commandName(code));
    model_.logCommand(head + (arguments.empty() ? std::string("-") : toHex(arguments)));

    // The count goes up on each run, scripted or not, so the second run of a code asks for script
    // number 2. A scripted reply returns before the switch: the model stays untouched, and no
    // stream, rate change, reset or upload follows.
    if (const Reply* reply = settings_.scripted(code, ++runs_[code])) return {*reply};

    switch (code) {
        // Gets the whole payload, not the arguments, because its offsets count from the command
        // mark.
        case command::PLUGIN_CALL: return {pluginCall(payload)};
        case command::ERASE_WHOLE: return {eraseWhole()};
        case command::ERASE_OBJ:
        case command::ERASE_CUSTO:
        case command::ERASE_EMB: return {Reply::plain(100, settings_.busyAnswers)};
        case command::VALIDATE:
        case command::FLASH_REMAP:
        case command::INIT_CUSTO: return {Reply::plain()};
        case command::INIT: return init(arguments);
        case command::EEPROM_PRG:
            // Four bytes of big-endian number come first and the rest is the value, so exactly
            // four arguments store an empty value.
            if (arguments.size() < 4) return {Reply::error(targetError::INVALID_ARGUMENT)};
            model_.eeprom().push_back({readBig32(arguments.data()), Bytes(arguments.begin() + 4, arguments.end())});
            return {Reply::plain()};
        case command::GET_FWCKSUM: return {firmwareChecksum(arguments)};
        case command::HWDETECT: return {hardwareDetect()};
        case command::PORT_RATE: {
            // Rate zero is refused. The new rate only travels in the outcome, so the reply can
            // still leave at the old one: arguments 00 01 C2 00 ask for 115200.
            if (arguments.size() != 4 || readBig32(arguments.data()) == 0) {
                return {Reply::error(targetError::INVALID_ARGUMENT)};
            }
            CommandOutcome outcome{Reply::plain()};
            outcome.rate = readBig32(arguments.data());
            return outcome;
        }
        case command::UPLOAD: {
            // Start address and size; the answer is the first block size.
            if (arguments.size() != 8) return {Reply::error(targetError::INVALID_ARGUMENT)};
            const std::uint32_t address = readBig32(arguments.data()), size = readBig32(arguments.data() + 4);
            // The sum is taken in 64 bits because it could wrap in 32: address 0xFFFFFFF0 with
            // size 0x20 would come out as 0x10 and pass.
            if (std::uint64_t{address} + size > model_.flash().size()) {
                return {Reply::error(targetError::MEDIUM_TOO_SMALL)};
            }
            CommandOutcome outcome{Reply::integer(settings_.uploadBlock)};
            outcome.upload = CommandOutcome::Region{address, size, settings_.uploadBlock};
            return outcome;
        }
        case command::RESET:
        case command::RESET_FWARE:
        case command::FINAL_RESET: {
            CommandOutcome outcome{Reply::plain()};
            outcome.reset = true;
            outcome.finalReset = code == command::FINAL_RESET;
            return outcome;
        }
        default: return {Reply::refusal(ReplyPart::Kind::CantDo)};
    }
}

// INIT blocks: raw binary (3, size, origin, -1 with trailer or -2 without),
// file with a header (4, 8 or 9, size, start address, medium), plugin
// (5, plugin value).
CommandOutcome Commands::init(const Bytes& arguments) {
    // Reads the i-th big-endian word without a bounds check, so the argument length must be tested
    // before each use, as the conditions below do.
    const auto field = [&](std::size_t i) { return readBig32(arguments.data() + 4 * i); };
    if (arguments.size() == 8 && field(0) == 5) {
        CommandOutcome outcome{Reply::plain()};
        // A plugin's length is not announced, so the expected size stays 0 and closeStream()
        // checks the image's own header instead of a byte count.
        outcome.stream = StreamTarget{StreamTarget::Where::Ram, 0, 0, 0, false};
        return outcome;
    }
    if (arguments.size() != 16) return {Reply::error(targetError::INVALID_ARGUMENT)};
    const std::uint32_t type = field(0), size = field(1), address = field(2), last = field(3);
    StreamTarget target{StreamTarget::Where::Flash, address, 0, size, false};
    if (type == 3) {
        if (last != 0xFFFFFFFFu && last != 0xFFFFFFFEu) return {Reply::error(targetError::INVALID_ARGUMENT)};
        target.trailer = last == 0xFFFFFFFFu;
    } else if (type == 4 || type == 8 || type == 9) {
        // For these types the last word is a medium, not a trailer mark. An accepted medium that
        // is not an extension leaves the target in flash.
        if (!model_.acceptsMedium(last)) return {Reply::error(targetError::UNKNOWN_MEDIUM)};
        if (ModuleModel::isExtensionMedium(last)) {
            target.where = StreamTarget::Where::Extension;
            target.medium = last;
        }
    } else {
        return {Reply::error(targetError::INVALID_ARGUMENT)};
    }
    if (target.where == StreamTarget::Where::Flash && std::uint64_t{address} + size > model_.flash().size()) {
        return {Reply::error(targetError::MEDIUM_TOO_SMALL)};
    }
    // Forgets kept check values whose region overlaps the new one, since the stream will overwrite
    // those bytes. Ends are exclusive: with (0x1000, 0x100) kept, a stream to 0x10F0 drops it,
    // while one to 0x1100 leaves it.
    std::erase_if(checks_, [&](const auto& entry) {
        const auto [start, length] = entry.first;
        return std::uint64_t{start} < std::uint64_t{address} + size &&
               std::uint64_t{address} < std::uint64_t{start} + length;
    });
    CommandOutcome outcome{Reply::plain()};
    outcome.stream = target;
    return outcome;
}

Reply Commands::closeStream(const Bytes& frame, const StreamReceiver& stream, bool streamed) {
    const StreamTarget& target = stream.target();
    if (streamed) {
        char line[160];
        std::snprintf(line, sizeof line, "stream %llu bytes to %s", static_cast<unsigned long long>(stream.received()),
                      target.describe().c_str());
        model_.logCommand(line);
    }
    model_.logCommand("close " + (frame.empty() ? std::string("-") : toHex(frame)));
    // With no stream before it, the frame is only logged and accepted; the receiver's contents are
    // not looked at.
    if (!streamed) return Reply::plain();

    if (target.where == StreamTarget::Where::Ram) {
        // A plugin: "PLUG", header length above 20, name from offset 20.
        const Bytes& image = stream.ramImage();
        // The size test comes first so that the reads of bytes 0 to 4 stay inside the image. A
        // header length above 20 leaves at least one byte for the name, and the image must hold
        // the whole header.
        if (image.size() < 21 || std::string(image.begin(), image.begin() + 4) != "PLUG" || image[4] <= 20 ||
            image.size() < image[4]) {
            return Reply::error(targetError::CORRUPT_DATA);
        }
        std::string name(image.begin() + 20, image.begin() + image[4]);
        // Cuts the name at its first NUL, so padding does not enter the hash that pluginCall()
        // looks up. Without a NUL the whole field is the name.
        name = name.substr(0, name.find('\0'));
        pluginHashes_.insert(nameHash(name));
        model_.logCommand("plugin " + name);
        return Reply::plain();
    }
    // The trailer counts as received data, so it is added to the announced size; one byte more or
    // less fails the close.
    const std::uint64_t wanted = std::uint64_t{target.expected} + (target.trailer ? TRAILER_LENGTH : 0);
    if (stream.received() != wanted) return Reply::error(targetError::CORRUPT_DATA);
    // With a trailer, the closing frame must equal the running XOR in both length and content.
    // Without one, four bytes for a flash target are kept as the region's check value and not
    // compared with the data here; an empty frame is accepted and keeps nothing.
    if (target.trailer) {
        const auto x = stream.runningXor();
        if (frame != Bytes(x.begin(), x.end())) return Reply::error(targetError::CORRUPT_DATA);
    } else if (frame.size() == 4 && target.where == StreamTarget::Where::Flash) {
        // The check value travels as the file header stores it: little-endian.
        checks_[{target.address, target.expected}] = readLittle32(frame.data());
    } else if (!frame.empty() && frame.size() != 4) {
        return Reply::error(targetError::INVALID_ARGUMENT);
    }
    return Reply::plain();
}

Reply Commands::eraseWhole() {
    // The kept check values go with the flash contents they described. Loaded plugins stay known.
    model_.eraseFlash(0, static_cast<std::uint32_t>(model_.flash().size()));
    checks_.clear();
    return Reply::plain(1000, settings_.busyAnswers);
}

// The variable list: each run gives either a type letter and a name, or the
// value of the variable named before; an empty text ends the list, and the
// next run starts it again.
Reply Commands::hardwareDetect() {
    const auto variables = model_.variables();
    // Also covers an empty list, which answers the end text at once. Two variables take five runs:
    // name, value, name, value, empty text.
    if (variableCursor_ >= variables.size()) {
        variableCursor_ = 0;
        variableValueNext_ = false;
        return Reply::text("");
    }
    const ModuleVariable& v = variables[variableCursor_];
    // The cursor stays on the variable after its name and moves on only after its value, so the
    // two runs speak of the same entry.
    if (!variableValueNext_) {
        variableValueNext_ = true;
        return Reply::text((v.isInteger ? "i" : "s") + v.name);
    }
    variableValueNext_ = false;
    ++variableCursor_;
    return v.isInteger ? Reply::integer(static_cast<std::uint32_t>(v.integer)) : Reply::text(v.text);
}

// The check value of a region: the CRC-32 of its flash bytes, as a module
// computes it. A module that echoes gives back the value sent with the
// region's download instead, while nothing overwrote it.
Reply Commands::firmwareChecksum(const Bytes& arguments) const {
    if (arguments.size() != 8) return Reply::error(targetError::INVALID_ARGUMENT);
    const std::uint32_t start = readBig32(arguments.data()), size = readBig32(arguments.data() + 4);
    if (std::uint64_t{start} + size > model_.flash().size()) return Reply::error(targetError::INVALID_ARGUMENT);
    // Only the exact start and size match a kept value; asking for part of a downloaded region
    // computes the CRC even when echoing is on.
    auto kept = checks_.find({start, size});
    if (kept != checks_.end() && settings_.echoChecks) return Reply::integer(kept->second);
    const auto crc = crc32(0L, model_.flash().data() + start, size);
    return Reply::integer(static_cast<std::uint32_t>(crc));
}

// 0xEE 0x00 0x00 0x00, plugin name hash, function name hash, data.
Reply Commands::pluginCall(const Bytes& payload) const {
    // Twelve bytes cover the four leading bytes and both hashes. Only the plugin's hash is looked
    // up; the function's hash and the data do not affect the answer.
    if (payload.size() < 12) return Reply::error(targetError::INVALID_ARGUMENT);
    if (pluginHashes_.count(readBig32(payload.data() + 4)) == 0) return Reply::error(targetError::LIBRARY_MISSING);
    return Reply::plain();
}

}  // namespace ostrel::sim::downloader
