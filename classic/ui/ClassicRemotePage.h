// The classic Remote page: for "ALL" (the default record) and each port a
// remote client stored options for, the stored rate, address, CPU type,
// working directory, files, erase and reset flags, and the flash type, size
// and progress of the job running on that port.
#pragma once

#include "ui/RemotePage.h"

namespace ostrel::classic {

class ClassicWindowHost;

RemotePage* NewClassicRemotePage(ClassicWindowHost& host, QWidget* parent = nullptr);

}  // namespace ostrel::classic
