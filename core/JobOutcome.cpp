#include "core/JobOutcome.h"

#include "core/Exceptions.h"

namespace ostrel {

JobOutcome OutcomeOf(std::exception_ptr error, OutcomeRules rules) {
    const bool download = rules == OutcomeRules::Download;
    try {
        std::rethrow_exception(error);
    } catch (const cvVerboseRuntimeException& e) {
        std::optional<std::string> diagnostic;
        if (download) diagnostic = "FATAL EXCEPTION: " + e.message();
        return {e.code(), e.message(), diagnostic, true, true};
    } catch (const cvLibraryException& e) {
        std::optional<std::string> detail;
        if (download) detail = "The plugin is incorrect";
        return {e.code(), detail, std::nullopt, true};
    } catch (const cvRuntimeException& e) {
        return {e.code(), std::nullopt, std::nullopt, true};
    } catch (const cvExitException& e) {
        return {e.code(), std::nullopt, std::nullopt, true};
    } catch (const cvInternalErrorException& e) {
        return {e.code(), std::string("Internal error! ") + e.what(), std::nullopt};
    } catch (const cvBaseException& e) {
        return {e.code(), "Unhandled exception", std::nullopt};
    } catch (...) {
        return {1, "Unexpected exception !!", std::nullopt};
    }
}

}  // namespace ostrel
