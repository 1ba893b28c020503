// What a station's job shows while its flashed module waits to be taken out
// of a line without DSR: how the operator says it is out depends on who
// runs the station.
#pragma once

namespace ostrel::station_prompt {

inline constexpr const char* kConsole = "Take the module out, then press Enter";
inline constexpr const char* kWindow = "Take the module out, then click Next module";
inline constexpr const char* kAutomation = "Take the module out, then start this port again";

}  // namespace ostrel::station_prompt
