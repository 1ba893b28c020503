// The questions asked before a download starts, unless the warnings are
// disabled (the texts of the program's string table).
#pragma once

namespace ostrel {

inline constexpr const char* kEraseWholeFlashWarning =
    "WARNING !!!\nYou are about to erase the whole FLASH\nAll calibration data will be lost !\nAre you sure ?";
inline constexpr const char* kRamDownloadWarning =
    "WARNING !!!\nYou are about to download in RAM\nThe data downloaded into the target will be lost in next "
    "reset\nAre you sure ?";
inline constexpr const char* kNoTerminalDataWarning =
    "The option 'Do not send terminal data' is checked:\nYou cannot download anything but uploaded "
    "files.\nSure you want to proceed?";
inline constexpr const char* kStartAddressWarning =
    "WARNING !!!\nThe download address is not equal to 0\nThe target could not start anymore\nAre you sure ?";

}  // namespace ostrel
