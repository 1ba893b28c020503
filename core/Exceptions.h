// The exception family of the download engine. Every failure inside a job is
// one of these and carries the ErrorCode that ends the job. The intermediate
// classes are never thrown themselves; they let callers catch a whole group.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "core/ErrorCode.h"

namespace ostrel {

// A std::exception, so that code that knows only the standard family still
// sees a job's failure for what it is; the code is what the job ends with.
class cvBaseException : public std::exception {
public:
    explicit cvBaseException(ErrorCode code) : code_(code) {}
    cvBaseException(const cvBaseException&) = default;
    cvBaseException& operator=(const cvBaseException&) = default;

    ErrorCode code() const { return code_; }
    const char* what() const noexcept override { return "job failure"; }

private:
    ErrorCode code_;
};

// Ends the job without a failure of the target or the files.
class cvExitException : public cvBaseException {
public:
    using cvBaseException::cvBaseException;
};

class cvSuccessException : public cvExitException {
public:
    cvSuccessException() : cvExitException(code::kSuccess) {}
};

class cvStopException : public cvExitException {
public:
    cvStopException() : cvExitException(code::kAborted) {}
};

// An operational failure.
class cvRuntimeException : public cvBaseException {
public:
    using cvBaseException::cvBaseException;
};

// A runtime failure that says what exactly went wrong; the message becomes
// the job's detail text.
class cvVerboseRuntimeException : public cvRuntimeException {
public:
    cvVerboseRuntimeException(ErrorCode code, std::string message)
        : cvRuntimeException(code), message_(std::move(message)) {}

    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Declares a verbose class whose code is fixed.
#define OSTREL_VERBOSE_EXCEPTION(Name, Base, Code)                             \
    class Name : public Base {                                                 \
    public:                                                                    \
        explicit Name(std::string message) : Base(Code, std::move(message)) {} \
    }

// Declares a plain runtime class whose code is fixed.
#define OSTREL_RUNTIME_EXCEPTION(Name, Base, Code) \
    class Name : public Base {                     \
    public:                                        \
        Name() : Base(Code) {}                     \
    }

class cvPackageEvalException : public cvVerboseRuntimeException {
public:
    using cvVerboseRuntimeException::cvVerboseRuntimeException;
};
OSTREL_VERBOSE_EXCEPTION(cvPackageSyntaxError, cvPackageEvalException, code::kPackageSyntaxError);
OSTREL_VERBOSE_EXCEPTION(cvBadParameterTypeException, cvPackageEvalException, code::kPackageTypeMismatch);
OSTREL_VERBOSE_EXCEPTION(cvUnknownParameterException, cvPackageEvalException, code::kPackageUnknownParameter);
OSTREL_VERBOSE_EXCEPTION(cvNameCollisionParameterException, cvPackageEvalException, code::kPackageNameCollision);
OSTREL_VERBOSE_EXCEPTION(cvPackageDefinedException, cvPackageEvalException, code::kPackageDefinedError);

OSTREL_VERBOSE_EXCEPTION(cvIOException, cvVerboseRuntimeException, code::kDiskError);
// The flash read back (or its check value) differs from the downloaded file.
OSTREL_VERBOSE_EXCEPTION(cvVerifyException, cvVerboseRuntimeException, code::kVerifyError);

class cvBootException : public cvVerboseRuntimeException {
public:
    using cvVerboseRuntimeException::cvVerboseRuntimeException;
};
OSTREL_VERBOSE_EXCEPTION(cvBootNoConnectException, cvBootException, code::kBootNoConnect);
OSTREL_VERBOSE_EXCEPTION(cvBootFatalFailureException, cvBootException, code::kBootInstallFailed);
OSTREL_VERBOSE_EXCEPTION(cvBootUnknownCpuException, cvBootException, code::kBootUnknownCpu);
OSTREL_VERBOSE_EXCEPTION(cvBootGarbageException, cvBootException, code::kBootGarbage);

// An EEPROM parameter file failure: codes 70 to 79, 72 unless given.
class cvEepromException : public cvVerboseRuntimeException {
public:
    explicit cvEepromException(std::string message, ErrorCode errorCode = code::kEepromSyntaxError)
        : cvVerboseRuntimeException(errorCode, std::move(message)) {}
};

// A serial-line failure.
class cvPortException : public cvRuntimeException {
public:
    using cvRuntimeException::cvRuntimeException;
};
OSTREL_RUNTIME_EXCEPTION(cvPortUnavailableException, cvPortException, code::kPortUnavailable);
OSTREL_RUNTIME_EXCEPTION(cvPortTimeoutException, cvPortException, code::kFatalTimeout);
OSTREL_RUNTIME_EXCEPTION(cvPortUnexpectedException, cvPortException, code::kFatalTimeout);
OSTREL_RUNTIME_EXCEPTION(cvPortGarbageException, cvPortException, code::kUnexpectedAnswer);
// The downloader (or uploader) that the boot started never acknowledged the
// handshake, or refused the job's speed. It ends the job with its code alone:
// the job's progress and detail stay as they were.
OSTREL_RUNTIME_EXCEPTION(cvSessionFailedException, cvRuntimeException, code::kSessionFailed);
// The device went away under an open line (an adapter pulled out). It is no
// cvPortException on purpose: the retries that wait out a lost frame must
// not wait for a device that is not coming back.
OSTREL_VERBOSE_EXCEPTION(cvPortGoneException, cvVerboseRuntimeException, code::kPortUnavailable);

// A remote command failed on the target.
class cvCommandException : public cvRuntimeException {
public:
    using cvRuntimeException::cvRuntimeException;
};
OSTREL_RUNTIME_EXCEPTION(cvCommandCantdoException, cvCommandException, code::kCommandUnavailable);
OSTREL_RUNTIME_EXCEPTION(cvCommandFailureException, cvCommandException, code::kCommandFailed);
OSTREL_RUNTIME_EXCEPTION(cvCommandOverflowException, cvCommandException, code::kTargetOverflow);
OSTREL_RUNTIME_EXCEPTION(cvCommandInvalidArgException, cvCommandException, code::kCommandInvalidArgument);
OSTREL_RUNTIME_EXCEPTION(cvCommandCorruptDataException, cvCommandException, code::kTargetCorruptData);

// A target-side plugin problem.
class cvLibraryException : public cvRuntimeException {
public:
    using cvRuntimeException::cvRuntimeException;
};
OSTREL_RUNTIME_EXCEPTION(cvLibraryInitException, cvLibraryException, code::kPluginLoadFailed);
OSTREL_RUNTIME_EXCEPTION(cvLibraryUnavailableException, cvLibraryException, code::kPluginMissing);

// A target storage medium problem.
class cvMediaException : public cvRuntimeException {
public:
    using cvRuntimeException::cvRuntimeException;
};
OSTREL_RUNTIME_EXCEPTION(cvMediaOverflowException, cvMediaException, code::kMediumTooSmall);
OSTREL_RUNTIME_EXCEPTION(cvMediaUnavailableException, cvMediaException, code::kUnknownMedium);
OSTREL_RUNTIME_EXCEPTION(cvMediaInitException, cvMediaException, code::kMediumInitFailed);
OSTREL_RUNTIME_EXCEPTION(cvMediaWriteException, cvMediaException, code::kMediumWriteFailed);
OSTREL_RUNTIME_EXCEPTION(cvMediaDataTransferException, cvMediaException, code::kTooManyTransferErrors);
OSTREL_RUNTIME_EXCEPTION(cvMediaWriteDataException, cvMediaException, code::kMediumDataCorrupt);

OSTREL_RUNTIME_EXCEPTION(cvUncompressionException, cvRuntimeException, code::kUncompressionError);

// A programming or environment fault; always code 1.
class cvInternalErrorException : public cvBaseException {
public:
    cvInternalErrorException() : cvBaseException(code::kAborted) {}
    const char* what() const noexcept override = 0;
};

#define OSTREL_INTERNAL_EXCEPTION(Name, Text)                       \
    class Name : public cvInternalErrorException {                  \
    public:                                                         \
        const char* what() const noexcept override { return Text; } \
    }

OSTREL_INTERNAL_EXCEPTION(cvArgumentException, "Illegal arguments");
OSTREL_INTERNAL_EXCEPTION(cvPointerException, "Null ptr");
OSTREL_INTERNAL_EXCEPTION(cvMemoryException, "Memory error");
OSTREL_INTERNAL_EXCEPTION(cvVersionErrorException, "Version mismatch");

#undef OSTREL_VERBOSE_EXCEPTION
#undef OSTREL_RUNTIME_EXCEPTION
#undef OSTREL_INTERNAL_EXCEPTION

}  // namespace ostrel
