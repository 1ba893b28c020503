// The binary-file reader behind the package layer's header interface.
#pragma once

#include "package/interp/BinaryHeaderInfo.h"

namespace ostrel {

class BinaryFileHeaders : public BinaryHeaderReader {
public:
    BinaryHeaderInfo read(const std::string& path) override;
};

}  // namespace ostrel
