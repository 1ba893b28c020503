#include "journal/JournalLocation.h"

#include "settings/InstallLayout.h"

namespace ostrel {

std::string DefaultJournalPath() { return StateDirectory("ostrel") + "/journal.sqlite"; }

}  // namespace ostrel
