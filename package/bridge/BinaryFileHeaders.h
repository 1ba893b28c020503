// The binary-file reader behind the package layer's header interface.
#pragma once

#include "package/interp/BinaryHeaderInfo.h"

namespace ostrel {
class BinaryFile;
}

namespace ostrel {

// The fields of an opened binary file in the form the interpreter reads.
BinaryHeaderInfo HeaderInfoOf(const BinaryFile& file);

class BinaryFileHeaders : public BinaryHeaderReader {
public:
    BinaryHeaderInfo read(const std::string& path) override;
};

}  // namespace ostrel
