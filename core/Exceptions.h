// The exception family of the download engine. Every failure inside a job is
// one of these and carries the ErrorCode that ends the job. The intermediate
// classes are never thrown themselves; they let callers catch a whole group.
#pragma once

#include <string>
#include <utility>

#include "core/ErrorCode.h"

namespace ostrel {

class cvBaseException {
public:
    explicit cvBaseException(ErrorCode code) : code_(code) {}
    virtual ~cvBaseException() = default;
    cvBaseException(const cvBaseException&) = default;
    cvBaseException& operator=(const cvBaseException&) = default;

    ErrorCode code() const { return code_; }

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
    cvSuccessException() : cvExitException(0) {}
};

class cvStopException : public cvExitException {
public:
    cvStopException() : cvExitException(1) {}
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

private:
    std::string message_;
};

// Declares a verbose class whose code is fixed.
#define OSTREL_VERBOSE_EXCEPTION(Name, Base, Code)                         \
    class Name : public Base {                                            \
    public:                                                               \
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
OSTREL_VERBOSE_EXCEPTION(cvPackageSyntaxError, cvPackageEvalException, 150);
OSTREL_VERBOSE_EXCEPTION(cvBadParameterTypeException, cvPackageEvalException, 151);
OSTREL_VERBOSE_EXCEPTION(cvUnknownParameterException, cvPackageEvalException, 152);
OSTREL_VERBOSE_EXCEPTION(cvNameCollisionParameterException, cvPackageEvalException, 153);
OSTREL_VERBOSE_EXCEPTION(cvPackageDefinedException, cvPackageEvalException, 154);

OSTREL_VERBOSE_EXCEPTION(cvIOException, cvVerboseRuntimeException, 130);
// The flash read back (or its check value) differs from the downloaded file.
OSTREL_VERBOSE_EXCEPTION(cvVerifyException, cvVerboseRuntimeException, 97);

class cvBootException : public cvVerboseRuntimeException {
public:
    using cvVerboseRuntimeException::cvVerboseRuntimeException;
};
OSTREL_VERBOSE_EXCEPTION(cvBootNoConnectException, cvBootException, 180);
OSTREL_VERBOSE_EXCEPTION(cvBootFatalFailureException, cvBootException, 181);
OSTREL_VERBOSE_EXCEPTION(cvBootUnknownCpuException, cvBootException, 182);
OSTREL_VERBOSE_EXCEPTION(cvBootGarbageException, cvBootException, 183);

// An EEPROM parameter file failure: codes 70 to 79, 72 unless given.
class cvEepromException : public cvVerboseRuntimeException {
public:
    explicit cvEepromException(std::string message, ErrorCode code = 72)
        : cvVerboseRuntimeException(code, std::move(message)) {}
};

// A serial-line failure.
class cvPortException : public cvRuntimeException {
public:
    using cvRuntimeException::cvRuntimeException;
};
OSTREL_RUNTIME_EXCEPTION(cvPortUnavailableException, cvPortException, 20);
OSTREL_RUNTIME_EXCEPTION(cvPortTimeoutException, cvPortException, 140);
OSTREL_RUNTIME_EXCEPTION(cvPortUnexpectedException, cvPortException, 140);
OSTREL_RUNTIME_EXCEPTION(cvPortGarbageException, cvPortException, 141);
// The device went away under an open line (an adapter pulled out). It is no
// cvPortException on purpose: the retries that wait out a lost frame must
// not wait for a device that is not coming back.
OSTREL_VERBOSE_EXCEPTION(cvPortGoneException, cvVerboseRuntimeException, 20);

// A remote command failed on the target.
class cvCommandException : public cvRuntimeException {
public:
    using cvRuntimeException::cvRuntimeException;
};
OSTREL_RUNTIME_EXCEPTION(cvCommandCantdoException, cvCommandException, 160);
OSTREL_RUNTIME_EXCEPTION(cvCommandFailureException, cvCommandException, 161);
OSTREL_RUNTIME_EXCEPTION(cvCommandOverflowException, cvCommandException, 162);
OSTREL_RUNTIME_EXCEPTION(cvCommandInvalidArgException, cvCommandException, 163);
OSTREL_RUNTIME_EXCEPTION(cvCommandCorruptDataException, cvCommandException, 164);

// A target-side plugin problem.
class cvLibraryException : public cvRuntimeException {
public:
    using cvRuntimeException::cvRuntimeException;
};
OSTREL_RUNTIME_EXCEPTION(cvLibraryInitException, cvLibraryException, 170);
OSTREL_RUNTIME_EXCEPTION(cvLibraryUnavailableException, cvLibraryException, 172);

// A target storage medium problem.
class cvMediaException : public cvRuntimeException {
public:
    using cvRuntimeException::cvRuntimeException;
};
OSTREL_RUNTIME_EXCEPTION(cvMediaOverflowException, cvMediaException, 190);
OSTREL_RUNTIME_EXCEPTION(cvMediaUnavailableException, cvMediaException, 191);
OSTREL_RUNTIME_EXCEPTION(cvMediaInitException, cvMediaException, 192);
OSTREL_RUNTIME_EXCEPTION(cvMediaWriteException, cvMediaException, 193);
OSTREL_RUNTIME_EXCEPTION(cvMediaDataTransferException, cvMediaException, 194);
OSTREL_RUNTIME_EXCEPTION(cvMediaWriteDataException, cvMediaException, 195);

OSTREL_RUNTIME_EXCEPTION(cvUncompressionException, cvRuntimeException, 131);

// A programming or environment fault; always code 1.
class cvInternalErrorException : public cvBaseException {
public:
    cvInternalErrorException() : cvBaseException(1) {}
    virtual const char* what() const = 0;
};

#define OSTREL_INTERNAL_EXCEPTION(Name, Text)                    \
    class Name : public cvInternalErrorException {               \
    public:                                                      \
        const char* what() const override { return Text; }       \
    }

OSTREL_INTERNAL_EXCEPTION(cvArgumentException, "Illegal arguments");
OSTREL_INTERNAL_EXCEPTION(cvPointerException, "Null ptr");
OSTREL_INTERNAL_EXCEPTION(cvMemoryException, "Memory error");
OSTREL_INTERNAL_EXCEPTION(cvVersionErrorException, "Version mismatch");

#undef OSTREL_VERBOSE_EXCEPTION
#undef OSTREL_RUNTIME_EXCEPTION
#undef OSTREL_INTERNAL_EXCEPTION

}  // namespace ostrel
