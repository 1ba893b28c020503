// ostrel's Remote page: the options that automation clients stored per
// port (rate, address, CPU family, directory, files, erase flags).
#pragma once

#include "ui/RemotePage.h"

namespace ostrel {

class ClientOptionRecords;

RemotePage* NewClientOptionsPage(ClientOptionRecords& records, QWidget* parent = nullptr);

}  // namespace ostrel
