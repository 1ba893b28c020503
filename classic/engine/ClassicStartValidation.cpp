#include "classic/engine/ClassicStartValidation.h"

#include <cctype>
#include <vector>

#include "classic/engine/ClassicBinary.h"
#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicSession.h"
#include "classic/engine/ClassicStartFrame.h"

namespace ostrel::classic {
namespace {

constexpr std::uint64_t kRoomBetweenImages = 100;

struct Placed {
    // Points into job.binaries, so a Placed must not outlive the job.
    const std::string* name;
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    int version = -1;  // of a "qpb" header, -1 otherwise
};

bool IsQpb(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot + 1);
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "qpb";
}

// Only "qpb" files are looked into; any other binary counts as address 0
// and size 0.
Placed Place(const ClassicJob& job, const std::string& name) {
    Placed placed{&name};
    ClassicBinary binary;
    if (!IsQpb(name) || !binary.open(job.pathOf(name))) return placed;
    placed.address = binary.loadAddress();
    placed.size = binary.size();
    if (binary.header().magic) placed.version = binary.header().version;
    return placed;
}

}  // namespace

StartRefusal ValidateStart(const ClassicJob& job) {
    if (job.binaries.size() > kMaxStartFrameBinaries) {
        return {code::kTooManyBinaries,
                Format("Too many binaries: a job announces at most %u, and this one has %u",
                       static_cast<unsigned>(kMaxStartFrameBinaries), static_cast<unsigned>(job.binaries.size()))};
    }
    std::vector<Placed> placed;
    for (const std::string& name : job.binaries) placed.push_back(Place(job, name));
    for (const Placed& p : placed) {
        if (p.version >= kFirstUnhandledVersion) {
            return {code::kUnhandledHeaderVersion, "Fatal error : Ostrel version too old to handle " + *p.name};
        }
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            if (placed[i].address == placed[j].address) {
                return {code::kSameAddress,
                        Format("Fatal error : same binary download start address (0x%.8X)\n", placed[i].address) +
                            *placed[i].name + " has the same start address as " + *placed[j].name};
            }
        }
    }
    for (const Placed& x : placed) {
        for (const Placed& y : placed) {
            if (x.address < y.address && y.address - x.address < std::uint64_t{x.size} + kRoomBetweenImages) {
                return {code::kOverlap,
                        "Fatal error : binary download overlapping\n" + *y.name + " overlaps " + *x.name};
            }
        }
    }
    return {};
}

}  // namespace ostrel::classic
