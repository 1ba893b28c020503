/*
 * Rethrows the stored exception so that the catch clauses can sort it by type; the pointer must
 * hold one, as rethrowing null is undefined.
 */
#include "core/JobOutcome.h"

#include "core/Exceptions.h"

namespace ostrel {

JobOutcome OutcomeOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const cvVerboseRuntimeException& e) {
        return {e.code(), e.message(), "FATAL EXCEPTION: " + e.message()};
    } catch (const cvLibraryException& e) {
        // This clause must precede the one for cvRuntimeException, its base, which would otherwise
        // catch it and drop the detail text.
        return {e.code(), "The plugin is incorrect", std::nullopt};
    } catch (const cvRuntimeException& e) {
        return {e.code(), std::nullopt, std::nullopt};
    } catch (const cvExitException& e) {
        return {e.code(), std::nullopt, std::nullopt};
    } catch (const cvInternalErrorException& e) {
        return {e.code(), std::string("Internal error! ") + e.what(), std::nullopt};
    } catch (const cvBaseException& e) {
        return {e.code(), "Unhandled exception", std::nullopt};
    } catch (...) {
        return {1, "Unexpected exception !!", std::nullopt};
    }
}

}  // namespace ostrel
