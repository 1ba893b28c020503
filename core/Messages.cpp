#include "core/Messages.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>

namespace ostrel {
namespace {

// The text points to a string literal, so a row owns nothing and the pointer stays valid for the
// whole run.
struct MessageRow {
    ErrorCode code;
    const char* text;
};

// Looked up by linear search; some codes share a text on purpose.
constexpr MessageRow kMessages[] = {
    {code::kSuccess, "Process successful"},
    {code::kAborted, "Process was aborted by user"},
    {code::kPortBusy, "A download is currently performing on this port"},
    {code::kThreadNotAllocated, "Download thread could not be allocated"},
    {code::kThreadNotStarted, "Download thread could not be initialized"},
    {code::kMissingDownloader, "Missing downloader file"},
    {code::kUploadDirectoryMissing, "Upload file directory not found"},
    {code::kResynchronisationFailed, "Could not resynchronize with target"},
    {code::kFrameLengthWrong, "Ill-formed frame : the payload length is incorrect"},
    {code::kFrameChecksumWrong, "Ill-formed frame : wrong checksum"},
    {code::kNoAcknowledgement, "Could not receive acknowledgement"},
    {code::kNoCharacter, "Could not receive character"},
    {code::kPortUnavailable, "The serial port is already in use or is not available"},
    {code::kRemoteSilent, "The remote part does not answer"},
    {code::kTargetSpeedFailed, "Problem while setting target speed"},
    {code::kSessionFailed, "Cannot establish the communication with the Trivex"},
    {code::kBadDownloaderVersion, "Bad downloader version"},
    {code::kProgramVersionUnavailable, "Program version is unavailable"},
    {code::kPcRateFailed, "Problem while setting PC baud rate"},
    {code::kUnknownFlashDevice, "Unknown flash device"},
    {code::kUnexpectedBootFailure, "Unexpected boot failure"},
    {code::kCannotBootCpu, "Cannot boot up remote CPU"},
    {code::kCannotBootCpuInternal, "Cannot boot up remote CPU : internal error"},
    {code::kDownloaderNameUnresolved, "Could not resolve downloader name"},
    {code::kNoBinaryDownload, "No binary download"},
    {code::kBinaryFileUnopened, "Error while opening file binary file"},
    {code::kRamDownloadUnanswered, "RAM Download aborted : Target does not answer"},
    {code::kWrenTransferFailed, "WREN transfer failed"},
    {code::kEraseError, "Erasing error"},
    {code::kEraseFailure, "Erasing error"},
    {code::kNoRamSize, "Could not get RAM size"},
    {code::kNoFlashName, "Could not get flash name"},
    {code::kNoFlashId, "Could not get flash ID code"},
    {code::kNoFlashSize, "Could not get flash size"},
    {code::kFlashTooSmall, "Flash is too small"},
    {code::kTerminalDataOverflow, "Size overflow: you should check 'Do not send terminal data'"},
    {code::kUnknownFlash, "Unknown flash device"},
    {code::kEepromFileError, "EEPROM parameters : File I/O error (file not found, ...)"},
    {code::kEepromDeprecatedFormat,
     "EEPROM parameters : The file uses some old format\t\tfeatures now deprecated,"
     "this file must be (at least partially)\t\tconverted to a newer format"},
    {code::kEepromSyntaxError, "EEPROM parameters : Parse error or syntax error, the file must be corrected"},
    {code::kEepromTypeError, "EEPROM parameters : Type error"},
    {code::kEepromUnknownParameter,
     "EEPROM parameters : Unknown parameter, the parameter must be rewritten in new format"},
    {code::kEepromOverflow, "EEPROM parameters : Overflow - too big absolute value for the specified integer class"},
    {code::kEepromParameterTooLarge,
     "EEPROM parameters : The specified parameter is too large: maximum size is 255 bytes"},
    {code::kEepromDataTooLong, "EEPROM parameters : The data to fill the parameter with exceeds the parameter size"},
    {code::kEepromCommunication, "EEPROM parameters : Problem during RS232 communication"},
    {code::kEepromCannotStop, "EEPROM parameters : Could not stop EEPROM download process"},
    {code::kCannotOpenBinary, "Cannot open binary file"},
    {code::kFlashCommunicationLost, "Communication lost when programming flash"},
    {code::kBadCharacter, "Bad character received"},
    {code::kFlashProgrammingFailure, "Flash programming failure"},
    {code::kFrameSizeUnchanged, "Could not change frame size"},
    {code::kInflateError, "Inflate error"},
    {code::kFileSizeAndDateFailed, "Problem while sending binary file size and date"},
    {code::kNoEndOfDownload, "End Of Download acknowledgement not received"},
    {code::kValidationError, "Validation error"},
    {code::kNoBeginCusto, "Begin custo acknowledgement not received"},
    {code::kNoCustoState, "Custo state not received"},
    {code::kCustomizationUnparsable, "Do not know how to parse customization file"},
    {code::kCustomizationIllFormed, "Ill formed customization file"},
    {code::kNoFreeSpace, "No free space for file"},
    {code::kInitialisationFailed, "Initialisation failed"},
    {code::kUnknownMediumAtInit, "Unknown medium"},
    {code::kUnexpectedInitAnswer, "Unexpected answer from the target during initialisation"},
    {code::kVerifyError, "Verify error: the flash does not match the downloaded files"},
    {code::kMayHaveFailed, "Process may have failed"},
    {code::kQpbVersionUnhandled, "QPB File : Ostrel cannot handle this version of .qpb file"},
    {code::kQpbSameAddress, "QPB File : Two files have the same download start address"},
    {code::kQpbOverlap, "QPB File : Binary file overlapping (in flash memory)"},
    {code::kDiskError, "Disk error: cannot read or write a file"},
    {code::kUncompressionError, "An error occurred during data uncompression"},
    {code::kFatalTimeout, "Fatal timeout error: the target is no longer responding"},
    {code::kUnexpectedAnswer, "Communication error: unexpected answer received"},
    {code::kPackageSyntaxError, "Package error: syntax error"},
    {code::kPackageTypeMismatch, "Package error: type mismatch"},
    {code::kPackageUnknownParameter, "Package error: unknown parameter"},
    {code::kPackageNameCollision, "Package error: name already used"},
    {code::kPackageDefinedError, "Package-defined fatal error"},
    {code::kCommandUnavailable, "The requested remote command is unavailable"},
    {code::kCommandFailed, "Failed to execute a remote command"},
    {code::kTargetOverflow, "The target has raised an overflow error"},
    {code::kCommandInvalidArgument, "Invalid argument passed to a remote command"},
    {code::kTargetCorruptData, "The target has complained about corrupt data"},
    {code::kPluginLoadFailed, "Failed to load a plugin in the target"},
    {code::kPluginAlreadyInstalled, "The plugin is already installed in the target"},
    {code::kPluginMissing, "The target has not received a needed plugin"},
    {code::kBootNoConnect, "Boot failure: cannot connect with the target"},
    {code::kBootInstallFailed, "Boot failure: failed to install the downloader in memory"},
    {code::kBootUnknownCpu, "Boot failure: unknown baseband or unexpected answer received"},
    {code::kBootGarbage, "Boot failure: received unexpected data"},
    {code::kMediumTooSmall, "Data too large for the remote medium (e.g. flash is too small)"},
    {code::kUnknownMedium, "Unknown medium"},
    {code::kMediumInitFailed, "Cannot initialise the remote medium (e.g. flash erase error)"},
    {code::kMediumWriteFailed, "Failed to store in the remote medium (e.g. damaged flash)"},
    {code::kTooManyTransferErrors, "Too many data transfer errors, giving up"},
    {code::kMediumDataCorrupt, "Cannot store data (possibly corrupt)"},
    {code::kProcessTestConfiguration, "Process Error : Problems appear during the Test configuration"},
    {code::kProcessDownloadTimeout, "Process Error : Download Timeout Reach"},
    {code::kProcessFlashIncorrect, "Process Error : Product flash not correct"},
    {code::kCdmaNotDetected, "Process Error : CDMA Product not detected"},
    {code::kCdmaNoProductNumber, "Process Error : CDMA Cannot Read ProdNumber"},
    {code::kCdmaNotTested, "Process Error : CDMA Product not tested"},
    {code::kCdmaRfNotTested, "Process Error : CDMA Product RF not tested"},
    {code::kCdmaRxNotOk, "Process Error : CDMA Product RX not OK"},
    {code::kCdmaTxNotOk, "Process Error : CDMA Product TX not OK"},
    {code::kCdmaHardwareNotOk, "Process Error : CDMA Hard Product not OK"},
};

}  // namespace

// Walks the rows until a code matches, so the order of the table is free, but a second row for the
// same code would never be reached. Code 6 has no row and yields "Unknown exit code 6". Texts are
// not unique: 50 and 51 both read "Erasing error", so a text cannot be turned back into its code.
std::string MessageOf(ErrorCode code) {
    for (const MessageRow& row : kMessages) {
        if (row.code == code) return row.text;
    }
    return "Unknown exit code " + std::to_string(code);
}

std::string FormatResultLine(int errorLine, ErrorCode code, int portNumber, std::string_view statusText,
                             std::string_view detailText) {
    char bracket[64];
    std::snprintf(bracket, sizeof bracket, "[ERR %04X%02X@%02X] ", static_cast<unsigned>(errorLine),
                  static_cast<unsigned>(code), static_cast<unsigned>(portNumber));
    std::string line = bracket;
    line += MessageOf(code);
    line += " (";
    line += statusText;
    if (!detailText.empty()) {
        line += " / ";
        line += detailText;
    }
    line += ')';
    return line;
}

// Finds the first "com" in any letter case and reads the digits right after it: "COM12" gives 12,
// and "ttyS0" gives 0 because it has no "com". A name whose "com" has no digit behind it also
// gives 0, the same as "COM0".
int PortNumberOf(std::string_view portName) {
    std::string lower;
    // tolower and isdigit accept only unsigned char values or EOF, hence the casts for characters
    // that may be negative.
    for (char c : portName) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lower.find("com");
    if (at == std::string::npos) return 0;
    // Digits past what an int holds saturate: such a port exists nowhere and
    // is refused like any number out of range.
    int number = 0;
    for (std::size_t i = at + 3; i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])); ++i) {
        const int digit = lower[i] - '0';
        // The test comes before the multiplication, as signed overflow would be undefined. With
        // number 214748364, digit 7 passes and gives exactly 2147483647, while digit 8 lowers the
        // limit to 214748363 and returns INT_MAX.
        if (number > (INT_MAX - digit) / 10) return INT_MAX;
        number = number * 10 + digit;
    }
    return number;
}

}  // namespace ostrel
