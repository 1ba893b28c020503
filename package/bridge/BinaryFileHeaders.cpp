#include "package/bridge/BinaryFileHeaders.h"

#include "package/binary/BinaryFile.h"

namespace ostrel {

BinaryHeaderInfo HeaderInfoOf(const BinaryFile& file) {
    BinaryHeaderInfo info;
    info.opened = file.opened();
    info.hasHeader = file.hasHeader();
    info.medium = file.medium();
    // Without a header the remaining fields keep the record's defaults, such as version -1.
    if (!file.hasHeader()) return info;
    info.version = file.version();
    info.size = file.size();
    info.checkValue = file.checkValue();
    info.startAddress = file.startAddress();
    info.options = file.options();
    return info;
}

BinaryHeaderInfo BinaryFileHeaders::read(const std::string& path) { return HeaderInfoOf(BinaryFile(path)); }

}  // namespace ostrel
