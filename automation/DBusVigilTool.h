// The trace tool reached on the session bus: the bus name "tobrin.vigil",
// object "/", interface "tobrin.Vigil" with port() -> s, connected() -> b,
// disconnect() and connect().
#pragma once

#include "jobs/Vigil.h"

namespace ostrel {

inline constexpr char kVigilBusName[] = "tobrin.vigil";
inline constexpr char kVigilPath[] = "/";
inline constexpr char kVigilInterface[] = "tobrin.Vigil";

// Reaches the tool when its name is on the session bus; a call that fails
// counts as "not connected" or an empty port, so a download is never held
// up by the tool.
std::unique_ptr<VigilTool> ConnectDBusVigil();

}  // namespace ostrel
