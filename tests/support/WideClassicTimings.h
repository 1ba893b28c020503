// The classic wire's short windows made wide for tests: the wire is the
// same, a loaded machine only answers later. No end pause.
#pragma once

#include "classic/engine/ClassicTimings.h"

namespace ostrel::test {

inline classic::ClassicTimings WideClassicTimings() {
    classic::ClassicTimings timings;
    timings.bootFrameAnswer = 2000;
    timings.xmodemAnswer = 2000;
    timings.frameLengthAnswer = 2000;
    timings.frameLengthAnswerMulti = 2000;
    timings.endOfDownloadAnswer = 2000;
    timings.eraseReport = 2000;
    timings.customizationEndAnswer = 2000;
    timings.uploadFrameRest = 2000;
    timings.endPause = 0;
    return timings;
}

}  // namespace ostrel::test
