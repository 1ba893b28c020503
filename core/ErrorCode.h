// The result of a job: 0 is success, every other value a failure with its
// text in the message table (Messages.cpp). Every code that the programs
// name is named here, once; the exception classes take their codes from
// this list. The classic program's codes are its own (classic/engine/ClassicCodes.h).
#pragma once

#include <cstdint>

namespace ostrel {

using ErrorCode = std::int32_t;

namespace code {

inline constexpr ErrorCode kSuccess = 0;
inline constexpr ErrorCode kAborted = 1;
// Refusals of a start, before any byte is sent.
inline constexpr ErrorCode kPortBusy = 2;
inline constexpr ErrorCode kThreadNotAllocated = 3;
inline constexpr ErrorCode kThreadNotStarted = 4;
inline constexpr ErrorCode kMissingDownloader = 5;
inline constexpr ErrorCode kUploadDirectoryMissing = 7;
// The frame link.
inline constexpr ErrorCode kResynchronisationFailed = 8;
inline constexpr ErrorCode kFrameLengthWrong = 9;
inline constexpr ErrorCode kFrameChecksumWrong = 10;
inline constexpr ErrorCode kNoAcknowledgement = 11;
inline constexpr ErrorCode kNoCharacter = 12;
// The port and the session with the downloader.
inline constexpr ErrorCode kPortUnavailable = 20;
inline constexpr ErrorCode kRemoteSilent = 21;
inline constexpr ErrorCode kTargetSpeedFailed = 22;
inline constexpr ErrorCode kSessionFailed = 23;
inline constexpr ErrorCode kBadDownloaderVersion = 24;
inline constexpr ErrorCode kProgramVersionUnavailable = 25;
inline constexpr ErrorCode kPcRateFailed = 26;
inline constexpr ErrorCode kUnknownFlashDevice = 27;
inline constexpr ErrorCode kUnexpectedBootFailure = 30;
inline constexpr ErrorCode kCannotBootCpu = 31;
inline constexpr ErrorCode kCannotBootCpuInternal = 32;
inline constexpr ErrorCode kDownloaderNameUnresolved = 33;
inline constexpr ErrorCode kNoBinaryDownload = 34;
inline constexpr ErrorCode kBinaryFileUnopened = 35;
inline constexpr ErrorCode kRamDownloadUnanswered = 36;
inline constexpr ErrorCode kWrenTransferFailed = 37;
inline constexpr ErrorCode kEraseError = 50;
inline constexpr ErrorCode kEraseFailure = 51;
// What the module reports of itself.
inline constexpr ErrorCode kNoRamSize = 60;
inline constexpr ErrorCode kNoFlashName = 61;
inline constexpr ErrorCode kNoFlashId = 62;
inline constexpr ErrorCode kNoFlashSize = 63;
inline constexpr ErrorCode kFlashTooSmall = 64;
inline constexpr ErrorCode kTerminalDataOverflow = 65;
inline constexpr ErrorCode kUnknownFlash = 66;
// EEPROM parameter files: 70 to 79.
inline constexpr ErrorCode kEepromFileError = 70;
inline constexpr ErrorCode kEepromDeprecatedFormat = 71;
inline constexpr ErrorCode kEepromSyntaxError = 72;
inline constexpr ErrorCode kEepromTypeError = 73;
inline constexpr ErrorCode kEepromUnknownParameter = 74;
inline constexpr ErrorCode kEepromOverflow = 75;
inline constexpr ErrorCode kEepromParameterTooLarge = 76;
inline constexpr ErrorCode kEepromDataTooLong = 77;
inline constexpr ErrorCode kEepromCommunication = 78;
inline constexpr ErrorCode kEepromCannotStop = 79;
// Downloading and storing.
inline constexpr ErrorCode kCannotOpenBinary = 80;
inline constexpr ErrorCode kFlashCommunicationLost = 81;
inline constexpr ErrorCode kBadCharacter = 82;
inline constexpr ErrorCode kFlashProgrammingFailure = 83;
inline constexpr ErrorCode kFrameSizeUnchanged = 84;
inline constexpr ErrorCode kInflateError = 85;
inline constexpr ErrorCode kFileSizeAndDateFailed = 86;
inline constexpr ErrorCode kNoEndOfDownload = 87;
inline constexpr ErrorCode kValidationError = 88;
inline constexpr ErrorCode kNoBeginCusto = 89;
inline constexpr ErrorCode kNoCustoState = 90;
inline constexpr ErrorCode kCustomizationUnparsable = 91;
inline constexpr ErrorCode kCustomizationIllFormed = 92;
inline constexpr ErrorCode kNoFreeSpace = 93;
inline constexpr ErrorCode kInitialisationFailed = 94;
inline constexpr ErrorCode kUnknownMediumAtInit = 95;
inline constexpr ErrorCode kUnexpectedInitAnswer = 96;
inline constexpr ErrorCode kVerifyError = 97;
inline constexpr ErrorCode kMayHaveFailed = 100;
// Binary packages.
inline constexpr ErrorCode kQpbVersionUnhandled = 120;
inline constexpr ErrorCode kQpbSameAddress = 121;
inline constexpr ErrorCode kQpbOverlap = 122;
// Files and the line.
inline constexpr ErrorCode kDiskError = 130;
inline constexpr ErrorCode kUncompressionError = 131;
inline constexpr ErrorCode kFatalTimeout = 140;
inline constexpr ErrorCode kUnexpectedAnswer = 141;
// Packages.
inline constexpr ErrorCode kPackageSyntaxError = 150;
inline constexpr ErrorCode kPackageTypeMismatch = 151;
inline constexpr ErrorCode kPackageUnknownParameter = 152;
inline constexpr ErrorCode kPackageNameCollision = 153;
inline constexpr ErrorCode kPackageDefinedError = 154;
// Remote commands and plugins.
inline constexpr ErrorCode kCommandUnavailable = 160;
inline constexpr ErrorCode kCommandFailed = 161;
inline constexpr ErrorCode kTargetOverflow = 162;
inline constexpr ErrorCode kCommandInvalidArgument = 163;
inline constexpr ErrorCode kTargetCorruptData = 164;
inline constexpr ErrorCode kPluginLoadFailed = 170;
inline constexpr ErrorCode kPluginAlreadyInstalled = 171;
inline constexpr ErrorCode kPluginMissing = 172;
// Boot.
inline constexpr ErrorCode kBootNoConnect = 180;
inline constexpr ErrorCode kBootInstallFailed = 181;
inline constexpr ErrorCode kBootUnknownCpu = 182;
inline constexpr ErrorCode kBootGarbage = 183;
// The remote medium.
inline constexpr ErrorCode kMediumTooSmall = 190;
inline constexpr ErrorCode kUnknownMedium = 191;
inline constexpr ErrorCode kMediumInitFailed = 192;
inline constexpr ErrorCode kMediumWriteFailed = 193;
inline constexpr ErrorCode kTooManyTransferErrors = 194;
inline constexpr ErrorCode kMediumDataCorrupt = 195;
// Codes that production test tools report through the same table.
inline constexpr ErrorCode kProcessTestConfiguration = 200;
inline constexpr ErrorCode kProcessDownloadTimeout = 201;
inline constexpr ErrorCode kProcessFlashIncorrect = 202;
inline constexpr ErrorCode kCdmaNotDetected = 203;
inline constexpr ErrorCode kCdmaNoProductNumber = 204;
inline constexpr ErrorCode kCdmaNotTested = 205;
inline constexpr ErrorCode kCdmaRfNotTested = 206;
inline constexpr ErrorCode kCdmaRxNotOk = 207;
inline constexpr ErrorCode kCdmaTxNotOk = 208;
inline constexpr ErrorCode kCdmaHardwareNotOk = 209;

}  // namespace code

using code::kAborted;
using code::kSuccess;

}  // namespace ostrel
