#include "package/interp/JobVariables.h"

#include "package/interp/cvParameterSet.h"

namespace ostrel {

void DefineJobVariables(cvParameterSet& set, const JobContext& options) {
    // ERROR_LINE starts as the start address; a failing statement replaces
    // it with its line.
    set.assignInteger("ERROR_LINE", static_cast<std::int32_t>(options.startAddress));
    set.assignInteger("RAW_BIN_ORIGIN", static_cast<std::int32_t>(options.startAddress));
    // A flag is stored as 1 or 0, so a package can use it directly as a condition.
    set.assignInteger("BOOL_ERASE_CUSTO", options.eraseCustomization);
    set.assignInteger("BOOL_ERASE_OBJ", options.eraseObjects);
    set.assignInteger("BOOL_ERASE_EMB", options.eraseEmbrio);
    set.assignInteger("BOOL_ERASE_WHOLE", options.eraseWholeFlash);
    set.assignInteger("BOOL_GUI_MODE", options.guiMode);
    set.assignInteger("BOOL_FW_RESET", options.waitReset);
    set.assignString("STR_WORKING_DIR", options.workingDir);
    set.assignString("STR_OTHER_FILES", options.fileList);
}

}  // namespace ostrel
