/*
 * Chooses the line class from the device string alone; the caller owns the still closed line it
 * gets.
 */
#include "serial/SerialLineFactory.h"

#include "serial/Rfc2217Line.h"
#include "serial/TtyLine.h"
#include "settings/PortMap.h"

namespace ostrel {

std::unique_ptr<SerialLine> MakeSerialLine(const std::string& device) {
    if (IsRfc2217Url(device)) return std::make_unique<Rfc2217Line>(device);
    return std::make_unique<TtyLine>(device);
}

}  // namespace ostrel
