#include "link/command/TargetErrors.h"

#include "core/Exceptions.h"

namespace ostrel {
namespace {

// Gives each exception type a plain function of one signature, which lets the table hold them as
// pointers.
template <typename E>
[[noreturn]] void Raise() {
    throw E();
}

struct TargetErrorRow {
    std::uint32_t number;
    void (*raise)();
};

constexpr TargetErrorRow kTargetErrors[] = {
    {1, Raise<cvCommandOverflowException>},    {2, Raise<cvMediaOverflowException>},
    {3, Raise<cvCommandInvalidArgException>},  {4, Raise<cvCommandCorruptDataException>},
    {5, Raise<cvMediaUnavailableException>},   {6, Raise<cvMediaInitException>},
    {7, Raise<cvMediaWriteException>},         {8, Raise<cvUncompressionException>},
    {9, Raise<cvLibraryUnavailableException>}, {10, Raise<cvCommandCantdoException>},
};

}  // namespace

void RaiseTargetError(std::uint32_t number) {
    for (const auto& row : kTargetErrors)
        if (row.number == number) row.raise();
    // Reached for numbers without a row, such as 0 or 11, since a matching row throws inside the
    // loop.
    throw cvCommandFailureException();
}

}  // namespace ostrel
