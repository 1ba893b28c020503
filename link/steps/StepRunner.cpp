#include "link/steps/StepRunner.h"

#include "core/Exceptions.h"
#include "link/steps/StepReporter.h"

namespace ostrel {
namespace {

[[noreturn]] void FailWith(StepReporter& reporter, const std::string& detail, ErrorCode code) {
    reporter.setDetail(detail);
    throw cvRuntimeException(code);
}

}  // namespace

// The order of the handlers is the order in which the cases are tried.
void RethrowTranslated(StepReporter& reporter, bool keepFileFailures) {
    try {
        // With no exception in flight this would call std::terminate. Exceptions that match no
        // handler below leave the function unchanged.
        throw;
    } catch (const cvIOException& e) {
        if (keepFileFailures) throw;
        throw cvExitException(e.code());
    } catch (const cvPortTimeoutException& e) {
        FailWith(reporter, "Communication timed out with the target", e.code());
    } catch (const cvPortGarbageException& e) {
        FailWith(reporter, "Invalid data received from the target", e.code());
    } catch (const cvPortException& e) {
        FailWith(reporter, "Communication port error", e.code());
    } catch (const cvEepromException& e) {
        FailWith(reporter, e.message(), e.code());
    } catch (const cvCommandException& e) {
        FailWith(reporter, "Remote command failure", e.code());
    } catch (const cvMediaOverflowException& e) {
        FailWith(reporter, "Media is full", e.code());
    } catch (const cvLibraryException& e) {
        FailWith(reporter, "Extension installation failed", e.code());
    } catch (const cvBaseException& e) {
        // The most general class must stay last, or it would take the cases of the handlers after
        // it.
        throw cvExitException(e.code());
    }
}

void RunStep(StepReporter& reporter, const StepMaker& make) {
    try {
        // Making the step is inside the try as well, so an unknown file type is handled like a
        // failure of the run.
        make()->run();  // the step is destroyed at the end of this statement
    } catch (...) {
        RethrowTranslated(reporter, true);
    }
}

void RunCommandStatement(StepReporter& reporter, const std::string& message, const std::function<void()>& command) {
    reporter.setStatus(message);
    try {
        command();
    } catch (...) {
        RethrowTranslated(reporter, false);
    }
}

}  // namespace ostrel
