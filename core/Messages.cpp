/*
 * Supplies the texts of a job's result. FormatResultLine puts the numbers in a bracket, takes the
 * sentence for the code from MessageOf, and adds the status and detail in parentheses. MessageOf
 * searches a constant table and makes up a text for a code without a row, so the line has wording
 * for whatever code arrives. PortNumberOf stands apart and turns a port name into a number.
 * Nothing here keeps state between calls.
 */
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
    {0, "Process successful"},
    {1, "Process was aborted by user"},
    {2, "A download is currently performing on this port"},
    {3, "Download thread could not be allocated"},
    {4, "Download thread could not be initialized"},
    {5, "Missing downloader file"},
    {7, "Upload file directory not found"},
    {8, "Could not resynchronize with target"},
    {9, "Ill-formed frame : the payload length is incorrect"},
    {10, "Ill-formed frame : wrong checksum"},
    {11, "Could not receive acknowledgement"},
    {12, "Could not receive character"},
    {20, "The serial port is already in use or is not available"},
    {21, "The remote part does not answer"},
    {22, "Problem while setting target speed"},
    {23, "Cannot establish the communication with the Trivex"},
    {24, "Bad downloader version"},
    {25, "Program version is unavailable"},
    {26, "Problem while setting PC baud rate"},
    {27, "Unknown flash device"},
    {30, "Unexpected boot failure"},
    {31, "Cannot boot up remote CPU"},
    {32, "Cannot boot up remote CPU : internal error"},
    {33, "Could not resolve downloader name"},
    {34, "No binary download"},
    {35, "Error while opening file binary file"},
    {36, "RAM Download aborted : Target does not answer"},
    {37, "WREN transfer failed"},
    {50, "Erasing error"},
    {51, "Erasing error"},
    {60, "Could not get RAM size"},
    {61, "Could not get flash name"},
    {62, "Could not get flash ID code"},
    {63, "Could not get flash size"},
    {64, "Flash is too small"},
    {65, "Size overflow: you should check 'Do not send terminal data'"},
    {66, "Unknown flash device"},
    {70, "EEPROM parameters : File I/O error (file not found, ...)"},
    {71, "EEPROM parameters : The file uses some old format\t\tfeatures now deprecated,"
         "this file must be (at least partially)\t\tconverted to a newer format"},
    {72, "EEPROM parameters : Parse error or syntax error, the file must be corrected"},
    {73, "EEPROM parameters : Type error"},
    {74, "EEPROM parameters : Unknown parameter, the parameter must be rewritten in new format"},
    {75, "EEPROM parameters : Overflow - too big absolute value for the specified integer class"},
    {76, "EEPROM parameters : The specified parameter is too large: maximum size is 255 bytes"},
    {77, "EEPROM parameters : The data to fill the parameter with exceeds the parameter size"},
    {78, "EEPROM parameters : Problem during RS232 communication"},
    {79, "EEPROM parameters : Could not stop EEPROM download process"},
    {80, "Cannot open binary file"},
    {81, "Communication lost when programming flash"},
    {82, "Bad character received"},
    {83, "Flash programming failure"},
    {84, "Could not change frame size"},
    {85, "Inflate error"},
    {86, "Problem while sending binary file size and date"},
    {87, "End Of Download acknowledgement not received"},
    {88, "Validation error"},
    {89, "Begin custo acknowledgement not received"},
    {90, "Custo state not received"},
    {91, "Do not know how to parse customization file"},
    {92, "Ill formed customization file"},
    {93, "No free space for file"},
    {94, "Initialisation failed"},
    {95, "Unknown medium"},
    {96, "Unexpected answer from the target during initialisation"},
    {97, "Verify error: the flash does not match the downloaded files"},
    {100, "Process may have failed"},
    {120, "QPB File : Ostrel cannot handle this version of .qpb file"},
    {121, "QPB File : Two files have the same download start address"},
    {122, "QPB File : Binary file overlapping (in flash memory)"},
    {130, "Disk error: cannot read or write a file"},
    {131, "An error occurred during data uncompression"},
    {140, "Fatal timeout error: the target is no longer responding"},
    {141, "Communication error: unexpected answer received"},
    {150, "Package error: syntax error"},
    {151, "Package error: type mismatch"},
    {152, "Package error: unknown parameter"},
    {153, "Package error: name already used"},
    {154, "Package-defined fatal error"},
    {160, "The requested remote command is unavailable"},
    {161, "Failed to execute a remote command"},
    {162, "The target has raised an overflow error"},
    {163, "Invalid argument passed to a remote command"},
    {164, "The target has complained about corrupt data"},
    {170, "Failed to load a plugin in the target"},
    {171, "The plugin is already installed in the target"},
    {172, "The target has not received a needed plugin"},
    {180, "Boot failure: cannot connect with the target"},
    {181, "Boot failure: failed to install the downloader in memory"},
    {182, "Boot failure: unknown baseband or unexpected answer received"},
    {183, "Boot failure: received unexpected data"},
    {190, "Data too large for the remote medium (e.g. flash is too small)"},
    {191, "Unknown medium"},
    {192, "Cannot initialise the remote medium (e.g. flash erase error)"},
    {193, "Failed to store in the remote medium (e.g. damaged flash)"},
    {194, "Too many data transfer errors, giving up"},
    {195, "Cannot store data (possibly corrupt)"},
    {200, "Process Error : Problems appear during the Test configuration"},
    {201, "Process Error : Download Timeout Reach"},
    {202, "Process Error : Product flash not correct"},
    {203, "Process Error : CDMA Product not detected"},
    {204, "Process Error : CDMA Cannot Read ProdNumber"},
    {205, "Process Error : CDMA Product not tested"},
    {206, "Process Error : CDMA Product RF not tested"},
    {207, "Process Error : CDMA Product RX not OK"},
    {208, "Process Error : CDMA Product TX not OK"},
    {209, "Process Error : CDMA Hard Product not OK"},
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

std::string FormatResultLine(int errorLine, ErrorCode code, int portNumber,
                             std::string_view statusText, std::string_view detailText) {
    char bracket[64];
    // The widths are minimums: a value that needs more digits widens the bracket instead of being
    // cut, and a negative one prints as its unsigned form. With 32-bit unsigned values the longest
    // result is 32 characters, so the 64-byte buffer holds it.
    std::snprintf(bracket, sizeof bracket, "[ERR %04X%02X@%02X] ",
                  static_cast<unsigned>(errorLine), static_cast<unsigned>(code),
                  static_cast<unsigned>(portNumber));
    std::string line = bracket;
    line += MessageOf(code);
    line += " (";
    line += statusText;
    // Only the separator and detail are optional; the parentheses stay, so an empty status without
    // detail ends the line in "()".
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
