// The variables through which a package reads the job's options.
#pragma once

#include "core/JobContext.h"

namespace ostrel {

class cvParameterSet;

// Defines ERROR_LINE, RAW_BIN_ORIGIN, BOOL_ERASE_CUSTO, BOOL_ERASE_OBJ,
// BOOL_ERASE_EMB, BOOL_ERASE_WHOLE, BOOL_GUI_MODE, BOOL_FW_RESET,
// STR_WORKING_DIR and STR_OTHER_FILES in this order. A variable that exists
// with the same type is overwritten; one of the other type makes the
// definition fail with cvNameCollisionParameterException.
void DefineJobVariables(cvParameterSet& set, const JobContext& options);

}  // namespace ostrel
