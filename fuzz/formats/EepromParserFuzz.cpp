// Parses any bytes as an EEPROM parameter file and encodes what it finds.
// Only the file's own errors may come out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Exceptions.h"
#include "formats/eeprom/cvEepromParameterSink.h"
#include "formats/eeprom/cvEepromParser.h"

namespace {

class DiscardingSink : public ostrel::cvEepromParameterSink {
public:
    void program(const ostrel::cvEepromParameter& parameter) override {
        bytes_ += ostrel::EepromProgramArgument(parameter).size();
    }

private:
    std::size_t bytes_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DiscardingSink sink;
    ostrel::cvEepromSinkFactory factory(sink);
    ostrel::cvEepromParser parser({}, nullptr, factory);
    try {
        parser.parseText("fuzz.e2p", {reinterpret_cast<const char*>(data), size});
    } catch (const ostrel::cvEepromException&) {
    }
    return 0;
}
