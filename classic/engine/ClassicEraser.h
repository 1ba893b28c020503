// The erase step: 0xE0, the downloader's 0xE9 and step count, then per step
// an address report and 0xEF once that part is erased; 0xEF ends it.
#pragma once

#include "classic/engine/ClassicSession.h"

namespace ostrel::classic {

bool EraseFlash(ClassicSession& session);

}  // namespace ostrel::classic
