// The end codes of a classic job. 0 is success; every failure has a code of
// its own, so that a caller that reads 0 as success never mistakes one.
#pragma once

#include <cstdint>

namespace ostrel::classic::code {

inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kAborted = 1;
// Refusals of a start by the download manager, besides the start checks.
inline constexpr std::int32_t kPortBusy = 2;
inline constexpr std::int32_t kJobNotCreated = 3;
inline constexpr std::int32_t kThreadNotStarted = 4;
inline constexpr std::int32_t kPortUnavailable = 10;
inline constexpr std::int32_t kBootFailure = 11;
inline constexpr std::int32_t kCannotBoot = 12;
inline constexpr std::int32_t kNoBinary = 13;
inline constexpr std::int32_t kBootFileUnreadable = 14;
inline constexpr std::int32_t kXmodemTransferFailed = 15;  // own
inline constexpr std::int32_t kRamLoadUnanswered = 16;
inline constexpr std::int32_t kNoAnswer = 21;
inline constexpr std::int32_t kTargetSpeed = 22;
inline constexpr std::int32_t kCannotConnect = 23;
inline constexpr std::int32_t kVersionNotReceived = 24;  // own
inline constexpr std::int32_t kWrongVersion = 25;
inline constexpr std::int32_t kVersionUnavailable = 26;
inline constexpr std::int32_t kPcSpeed = 27;
inline constexpr std::int32_t kStartFrameUnacknowledged = 28;
inline constexpr std::int32_t kEraseStart = 40;
inline constexpr std::int32_t kEraseStep = 41;
inline constexpr std::int32_t kUnknownFlash = 50;
inline constexpr std::int32_t kFlashTooSmall = 51;
inline constexpr std::int32_t kFlashTypeMissing = 52;
inline constexpr std::int32_t kFile = 60;
inline constexpr std::int32_t kCommunicationLost = 61;
inline constexpr std::int32_t kTrailer = 62;
inline constexpr std::int32_t kAcknowledgement = 63;
inline constexpr std::int32_t kChecksum = 64;
inline constexpr std::int32_t kFrameSize = 65;
inline constexpr std::int32_t kProgramming = 66;
inline constexpr std::int32_t kInflate = 67;
inline constexpr std::int32_t kUnexpectedAnswer = 68;
inline constexpr std::int32_t kEepromFile = 70;
inline constexpr std::int32_t kEepromDeprecated = 71;
inline constexpr std::int32_t kEepromSyntax = 72;
inline constexpr std::int32_t kEepromType = 73;
inline constexpr std::int32_t kEepromUnknownParameter = 74;
inline constexpr std::int32_t kEepromOverflow = 75;
inline constexpr std::int32_t kEepromTooLarge = 76;
inline constexpr std::int32_t kEepromSize = 77;
inline constexpr std::int32_t kEepromCommunication = 78;
inline constexpr std::int32_t kCustomizationUnknownKind = 80;  // own
inline constexpr std::int32_t kCustomizationRefused = 81;      // own
inline constexpr std::int32_t kMayHaveFailed = 100;
inline constexpr std::int32_t kUnhandledHeaderVersion = 120;
inline constexpr std::int32_t kSameAddress = 121;
inline constexpr std::int32_t kOverlap = 122;
inline constexpr std::int32_t kTooManyBinaries = 123;  // own
inline constexpr std::int32_t kUpload = 666;
inline constexpr std::int32_t kUploadFile = 667;       // own
inline constexpr std::int32_t kUploadTruncated = 668;  // own

}  // namespace ostrel::classic::code
