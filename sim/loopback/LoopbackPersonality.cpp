// A loopback plug: every byte comes back, CTS follows RTS and DSR follows
// DTR. Useful to check a serial port client without any protocol.
#include "sim/core/PersonalityRegistry.h"

namespace ostrel::sim {
namespace {

class LoopbackPersonality final : public Personality {
public:
    explicit LoopbackPersonality(ModuleLine& line) : line_(line) {}

    void started() override { follow(); }
    void connected() override { follow(); }
    void received(const std::uint8_t* bytes, std::size_t count) override { line_.send(bytes, count); }
    void rtsSet(bool on) override { line_.setCts(on); }
    void dtrSet(bool on) override { line_.setDsr(on); }

private:
    void follow() {
        line_.setCts(line_.rts());
        line_.setDsr(line_.dtr());
    }

    ModuleLine& line_;
};

const PersonalityRegistration registration({
    "loopback",
    "a loopback plug: data comes back, CTS follows RTS, DSR follows DTR, any line format",
    [](ModuleLine& line) { return std::make_unique<LoopbackPersonality>(line); },
    {},
});

}  // namespace
}  // namespace ostrel::sim
