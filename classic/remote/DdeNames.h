// The names under which the remote-control service is reached on the
// session bus, and its items. Clients are written against them.
#pragma once

namespace ostrel::classic {

// Followed by the process id in decimal.
inline constexpr char kDdeBusNamePrefix[] = "ostrel.dde.ostrel";

inline constexpr char kDdePath[] = "/";
inline constexpr char kDdeInterface[] = "ostrel.Dde";
inline constexpr char kCommandPath[] = "/command";
inline constexpr char kCommandInterface[] = "ostrel.Dde.Command";
inline constexpr char kInfoPath[] = "/info";
inline constexpr char kInfoInterface[] = "ostrel.Dde.Info";
inline constexpr char kAdviseSignal[] = "Advise";

// Poked items.
inline constexpr char kSetOptionsItem[] = "setopt";
inline constexpr char kStartItem[] = "startdwl";
inline constexpr char kStopItem[] = "stopdwl";
// Advised items.
inline constexpr char kProgressItem[] = "progress";
inline constexpr char kDwlOverItem[] = "dwlover";
inline constexpr char kFlashInfosItem[] = "flashinfos";

}  // namespace ostrel::classic
