#include "link/frame/LinkTimeouts.h"

#include <algorithm>
#include <initializer_list>

namespace ostrel {

// Adding a limit to the record means adding it to the lists below.
static_assert(sizeof(LinkTimeouts) == 28 * sizeof(int), "widen every limit of the record");

LinkTimeouts Widened(LinkTimeouts timeouts, int factor) {
    // The cap keeps the longest limit far from overflowing.
    factor = std::clamp(factor, 1, 1000);
    const auto widen = [factor](std::initializer_list<int*> limits) {
        for (int* ms : limits)
            if (*ms > 0) *ms *= factor;  // a negative limit means "the link's default"
    };
    BootTimeouts& boot = timeouts.boot;
    widen({&boot.romAnswerMs, &boot.romProbeMs, &boot.probeSyncMs, &boot.basebandSyncMs, &boot.basebandAnswerMs,
           &boot.sumAnswerMs, &boot.sumCtsMs, &boot.xmodemWakeMs, &boot.xmodemAckMs, &boot.uartAnswerMs,
           &boot.handshakeResyncMs, &boot.handshakeMs});
    widen({&timeouts.linkDefaultMs});
    CommandTimeouts& command = timeouts.command;
    widen({&command.resyncMs, &command.frameMs, &command.acceptMs, &command.valueMs, &command.stepMs,
           &command.singleStepExtraMs, &command.stepExtraMs, &command.messageMs});
    widen({&timeouts.stream.answerMs, &timeouts.stream.storageMs, &timeouts.stream.resyncMs});
    UploadTimeouts& upload = timeouts.upload;
    widen({&upload.kindMs, &upload.resyncMs, &upload.bodyMs, &upload.sizeResyncMs});
    return timeouts;
}

}  // namespace ostrel
