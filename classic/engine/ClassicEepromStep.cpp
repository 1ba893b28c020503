#include "classic/engine/ClassicEepromStep.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicEepromMessages.h"
#include "classic/engine/ClassicWire.h"
#include "core/Exceptions.h"
#include "formats/eeprom/EepromParameterTable.h"
#include "formats/eeprom/cvEepromParser.h"
#include "formats/eeprom/EepromTableEncoder.h"

namespace ostrel::classic {
namespace {

constexpr std::uint8_t PARAMETER = 0x0E;
constexpr std::uint8_t FINISH = 0x1F;
using wire::ACK;
constexpr std::uint16_t DECLARED_SIZE_BIT = 0x4000;
constexpr std::size_t kFrameLimit = 255;
constexpr int kParameterSends = 4;
constexpr int kFinishSends = 3;
const std::string kUnknownName = "<unknown>";

// A failure raised by the step itself, already in the classic wording.
struct StepFailure {
    ClassicEepromError error;
};

std::uint64_t FileLength(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

class EepromContext;

class ClassicParameter final : public cvEepromParameter {
public:
    ClassicParameter(EepromContext& context, std::string name, std::uint32_t identifier, std::int32_t size,
                     std::optional<std::uint16_t> declaredSize)
        : cvEepromParameter(std::move(name), identifier, size), context_(context), declaredSize_(declaredSize) {}

    void commit() override;
    const std::optional<std::uint16_t>& declaredSize() const { return declaredSize_; }

private:
    EepromContext& context_;
    std::optional<std::uint16_t> declaredSize_;
};

// The step's state across files: totals for the progress, the parameter in
// hand, and the parser whose position the progress reads.
class EepromContext final : public cvEepromParameterFactory {
public:
    explicit EepromContext(ClassicSession& session) : s_(session), parser_({}, nullptr, *this) {
        parser_.setNamesOnlyAtLineStart(true);
        // Lengths are summed before any parsing, so that the progress covers the whole step. A
        // missing file counts as 0 here and fails later in downloadFile().
        for (const std::string& name : s_.job.eepromFiles) total_ += FileLength(s_.job.pathOf(name));
    }

    std::int32_t downloadFile(const std::string& name);
    bool finish();

    std::unique_ptr<cvEepromParameter> createFromTable(const std::string& name,
                                                       std::span<const std::int32_t> values) override;
    std::unique_ptr<cvEepromParameter> createExplicit(const std::string& name, std::uint32_t identifier,
                                                      std::int32_t size) override;

    void send(const ClassicParameter& parameter);

private:
    std::vector<std::uint8_t> frameOf(const ClassicParameter& parameter) const;
    bool sentOnce(const std::vector<std::uint8_t>& frame);
    void progressAndAbortCheck();
    std::int32_t failed(const ClassicEepromError& error, std::uint64_t length);

    ClassicSession& s_;
    cvEepromParser parser_;
    std::uint64_t total_ = 0;
    std::uint64_t finished_ = 0;
    std::string current_ = kUnknownName;
};

void ClassicParameter::commit() { context_.send(*this); }

std::unique_ptr<cvEepromParameter> EepromContext::createFromTable(const std::string& name,
                                                                  std::span<const std::int32_t> values) {
    // Set before the lookup, so that the unknown-parameter failure names this parameter.
    current_ = name;
    const EepromTableRow* row = FindEepromTableRow(name);
    if (row == nullptr) throw StepFailure{{code::kEepromUnknownParameter, "Unknown parameter " + name}};
    auto parameter = std::make_unique<ClassicParameter>(*this, name, row->tableId, 0, row->declaredSize);
    EncodeTableValues(*row, values, *parameter);
    return parameter;
}

std::unique_ptr<cvEepromParameter> EepromContext::createExplicit(const std::string& name, std::uint32_t identifier,
                                                                 std::int32_t size) {
    current_ = name;
    return std::make_unique<ClassicParameter>(*this, name, identifier, size, std::nullopt);
}

std::vector<std::uint8_t> EepromContext::frameOf(const ClassicParameter& parameter) const {
    const auto& data = parameter.data();
    auto identifier = static_cast<std::uint16_t>(parameter.identifier());
    // A declared size changes two things: bit 0x4000 is set in the identifier, so 0x0123 goes out
    // as 0x4123, and the data must be exactly that many bytes long. Parameters from
    // createExplicit() carry no declared size and skip both.
    if (const auto& declared = parameter.declaredSize()) {
        identifier |= DECLARED_SIZE_BIT;
        if (data.size() > *declared) throw StepFailure{{code::kEepromSize, "Too much data"}};
        if (data.size() < *declared) throw StepFailure{{code::kEepromSize, "Not enough data"}};
    }
    // The whole frame is n + 8 bytes: seven before the data and the XOR after it. Staying below
    // 255 leaves at most 246 data bytes, and the length byte n + 6 then peaks at 252, so its cast
    // loses nothing.
    if (data.size() + 8 >= kFrameLimit) throw StepFailure{{code::kEepromTooLarge, "parameter too large"}};
    const auto n = static_cast<std::uint16_t>(data.size());
    std::vector<std::uint8_t> frame{PARAMETER,
                                    static_cast<std::uint8_t>(n + 6),
                                    static_cast<std::uint8_t>(identifier),
                                    static_cast<std::uint8_t>(identifier >> 8),
                                    static_cast<std::uint8_t>(n),
                                    static_cast<std::uint8_t>(n >> 8),
                                    0x00};
    frame.insert(frame.end(), data.begin(), data.end());
    wire::AppendXor(frame);
    return frame;
}

// True when acknowledged; a refusal or silence resynchronises the line.
bool EepromContext::sentOnce(const std::vector<std::uint8_t>& frame) {
    s_.port.write(frame);
    const auto answer = s_.port.readByte(s_.timings.parameterAnswer);
    if (answer == ACK) return true;
    if (s_.stopped()) throw StepFailure{{code::kEepromSyntax, "EEPROM download aborted by user"}};
    if (!s_.port.resynchroniseLine()) {
        throw StepFailure{
            {code::kEepromCommunication, answer ? "Cannot synchronize with target" : "Time out during communication"}};
    }
    return false;
}

void EepromContext::send(const ClassicParameter& parameter) {
    const auto frame = frameOf(parameter);
    bool sent = false;
    for (int send = 0; send < kParameterSends && !sent; ++send) sent = sentOnce(frame);
    if (!sent) throw StepFailure{{code::kEepromCommunication, "Could not send parameter"}};
    // This parameter is done, so an error found before the next one begins is not blamed on it.
    // When sending fails, this line is not reached and the message keeps the name.
    current_ = kUnknownName;
    progressAndAbortCheck();
}

void EepromContext::progressAndAbortCheck() {
    // Positions count bytes across files: with files of 300 and 100 bytes, position 50 in the
    // second gives (300 + 50) * 100 / 400 = 87. The test on total_ avoids a division by zero.
    if (total_ > 0) s_.state.setProgress(static_cast<int>((finished_ + parser_.position()) * 100 / total_));
    if (s_.stopped()) throw StepFailure{{code::kEepromSyntax, "EEPROM download aborted by user"}};
}

std::int32_t EepromContext::failed(const ClassicEepromError& error, std::uint64_t length) {
    finished_ += length;
    const int line = std::max(1, parser_.lineCount());
    s_.state.fail(error.code, "While parsing " + current_ + ", at line " + std::to_string(line) + ", " + error.message);
    return error.code;
}

std::int32_t EepromContext::downloadFile(const std::string& name) {
    std::ifstream in(s_.job.pathOf(name), std::ios::binary);
    if (!in) {
        s_.state.fail(code::kEepromFile, "File not found");
        return code::kEepromFile;
    }
    // Read in binary mode, so that text.size() counts the same bytes as the lengths summed in
    // total_.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    current_ = kUnknownName;
    try {
        parser_.parseBare(text);
    } catch (const StepFailure& failure) {
        // Already in the classic wording, so it skips the translation. There, "Too much data"
        // would miss the lower-case prefix and trade its size code for the syntax one.
        return failed(failure.error, text.size());
    } catch (const cvEepromException& error) {
        return failed(TranslateEepromFailure(error.message()), text.size());
    }
    finished_ += text.size();
    return 0;
}

bool EepromContext::finish() {
    s_.state.setProgress(100);
    // Silence or a wrong byte leads to the next send. A stop ends the loop and returns false just
    // as a missing acknowledgement does, which is why RunEepromStep() asks stopped() again before
    // it sets an error.
    for (int send = 0; send < kFinishSends && !s_.stopped(); ++send) {
        s_.port.writeByte(FINISH);
        if (s_.port.readByte(s_.timings.eepromFinishAnswer) == ACK) return true;
    }
    return false;
}

}  // namespace

bool RunEepromStep(ClassicSession& s) {
    EepromContext context(s);
    for (const std::string& name : s.job.eepromFiles) {
        s.state.setStatus("Transmitting " + name);
        if (context.downloadFile(name) != 0) return false;
    }
    if (context.finish()) return true;
    return s.stopped() ? false : s.state.fail(code::kEepromCommunication, "Could not stop EEPROM download process");
}

}  // namespace ostrel::classic
