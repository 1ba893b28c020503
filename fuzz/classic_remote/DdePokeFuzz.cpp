// Arbitrary bytes as a poked record: read as "setopt", "startdwl" and
// "stopdwl" would be, stored in the option table, and turned into the job a
// start would run.
#include <cstddef>
#include <cstdint>
#include <span>

#include "classic/remote/DdeRecords.h"
#include "classic/remote/RemoteOptionTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel::classic;
    const std::span<const std::uint8_t> record(data, size);
    static RemoteOptionTable table;
    if (const auto options = ParseSetOptions(record)) {
        const std::string port = table.Store(*options);
        table.JobFor(port);
        table.JobFor("COM1");
    }
    if (const auto port = ParsePortCommand(record)) table.JobFor(PortNameOf(*port));
    ParseDwlOver(record);
    return 0;
}
