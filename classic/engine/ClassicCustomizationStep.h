// Writes the job's customization files into flash: for each block the
// downloader chooses the address (or refuses the block), the host sends the
// block's data as data frames and ends it; 0xCF 0x02 0xCD closes the step.
#pragma once

#include "classic/engine/ClassicSession.h"

namespace ostrel::classic {

bool RunCustomizationStep(ClassicSession& session);

}  // namespace ostrel::classic
