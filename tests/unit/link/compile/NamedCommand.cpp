// Compiled by the tests with COMMAND_NAME set: a name of the downloader's
// table compiles, a misspelt one must not.
#include "link/command/RemoteCommands.h"

constexpr std::uint8_t kCode = ostrel::NamedCommand(COMMAND_NAME);
static_assert(kCode != 0);
