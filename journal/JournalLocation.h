// Where the journal is kept unless -Journal names another file: one for
// both programs when installed ($XDG_STATE_HOME/ostrel/journal.sqlite), the
// module directory's own in the build tree and under OSTREL_HOME.
#pragma once

#include <string>

namespace ostrel {

std::string DefaultJournalPath();

}  // namespace ostrel
