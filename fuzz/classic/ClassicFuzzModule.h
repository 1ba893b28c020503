// What the classic fuzz targets share: a module directory with the RAM
// downloaders and job files, made once per process, and time limits of 0 so
// that every missing answer is a time-out at once (and no pause waits).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "classic/engine/ClassicTimings.h"

namespace ostrel::fuzz {

// Removed with everything in it when the process ends.
struct FuzzFolder {
    std::filesystem::path path;
    ~FuzzFolder() {
        // The error_code overload reports a failed removal here instead of throwing, since an
        // exception leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

inline const std::string& FuzzDirectory() {
    // The process id keeps fuzzers running side by side out of each other's files. This static
    // must stay ahead of dir, whose initializer reads its path.
    static const FuzzFolder folder{std::filesystem::temp_directory_path() /
                                   ("ostrel-classic-fuzz-" + std::to_string(::getpid()))};
    // The lambda runs on the first call only; later calls return the same string and do not
    // restore files that a run has changed.
    static const std::string dir = [] {
        const auto& path = folder.path;
        std::filesystem::create_directories(path);
        for (int type = 1; type <= 3; ++type)
            std::ofstream(path / ("dwlcpu" + std::to_string(type) + ".bin")) << "downloader";
        // fw.bin, p.e2p and c.cus are named literally in the jobs of the fuzz targets, so a rename
        // here must be made there too.
        std::ofstream(path / "fw.bin") << std::string(4000, 'x');
        std::ofstream(path / "p.e2p") << "WA 300 2 0\n1 2 %u8\nWThinDacSum\n7\n";
        // The explicit length 4 keeps the zero bytes, where a plain literal would stop after 0x10.
        // That value, 16, matches the 16 data bytes that follow.
        std::ofstream(path / "c.cus") << "QCUSCUST"
                                      << "VOLK" << std::string("\x10\x00\x00\x00", 4) << std::string(16, 'c');
        return path.string();
    }();
    return dir;
}

inline classic::ClassicTimings ImmediateTimings() {
    classic::ClassicTimings t;
    // Lists the limits by address so one loop can clear them. A limit added to ClassicTimings
    // keeps its default until it is listed here too.
    for (int* limit : {&t.handshakeAnswer,
                       &t.handshakeConfirm,
                       &t.ctsOnPeriod,
                       &t.ctsOffPeriod,
                       &t.rtsHold,
                       &t.bootFrameAnswer,
                       &t.speedByteSettle,
                       &t.speedByteAnswer,
                       &t.packetAnswer,
                       &t.xmodemSettle,
                       &t.xmodemAnswer,
                       &t.versionBytes,
                       &t.rateAnswer,
                       &t.startFrameGap,
                       &t.startFrameAnswer,
                       &t.flashDetectionByte,
                       &t.eraseStart,
                       &t.eraseReport,
                       &t.eraseStepEnd,
                       &t.frameLengthAnswer,
                       &t.frameLengthAnswerMulti,
                       &t.dataAnswer,
                       &t.endOfDownloadAnswer,
                       &t.checksumAnswer,
                       &t.terminateAnswer,
                       &t.resetWait,
                       &t.endPause,
                       &t.parameterAnswer,
                       &t.eepromFinishAnswer,
                       &t.blockBeginAnswer,
                       &t.blockAnswerByte,
                       &t.customizationEndAnswer,
                       &t.uploadAnswer,
                       &t.uploadFrameRest,
                       &t.uploadTruncatedPause}) {
        *limit = 0;
    }
    t.pauses = false;
    // These are counts, not times, so they stay above 0: two attempts still allow one retry, while
    // low values keep each run short.
    t.handshakeAttempts = 2;
    t.ctsOnPeriods = 1;
    t.ctsOffPeriods = 1;
    return t;
}

}  // namespace ostrel::fuzz
