// Every time limit and pause of the classic wire, in milliseconds. A job
// uses the defaults; tests shorten the long waits (or widen the short
// windows) so that they never wait a limit out nor depend on one.
#pragma once

namespace ostrel::classic {

struct ClassicTimings {
    // Handshake: the 0xA5 after 0x5A, then the 0x06 after ours.
    int handshakeAnswer = 1500;
    int handshakeConfirm = 2000;
    int handshakeAttempts = 20;
    // Resynchronisation: CTS on (periods × period), CTS off likewise.
    int ctsOnPeriods = 16;
    int ctsOnPeriod = 200;
    int ctsOffPeriods = 10;
    int ctsOffPeriod = 100;
    int rtsHold = 10;

    // Boot and RAM load.
    int bootFrameAnswer = 200;
    int speedByteSettle = 100;
    int speedByteAnswer = 750;
    int packetAnswer = 2500;
    int xmodemSettle = 50;
    int xmodemAnswer = 200;

    // The downloader session.
    int versionBytes = 5000;
    int rateAnswer = 10000;
    int startFrameGap = 10;
    int startFrameAnswer = 25000;
    int flashDetectionByte = 1000;
    int eraseStart = 1000;
    int eraseReport = 500;
    int eraseStepEnd = 2000;
    int frameLengthAnswer = 100;
    int frameLengthAnswerMulti = 500;
    int dataAnswer = 10000;
    int endOfDownloadAnswer = 200;
    int checksumAnswer = 2500;
    int terminateAnswer = 5000;
    int resetWait = 7000;
    int endPause = 133;

    // EEPROM parameters.
    int parameterAnswer = 12500;
    int eepromFinishAnswer = 2500;

    // Customization and upload.
    int blockBeginAnswer = 4000;
    int blockAnswerByte = 1000;
    int customizationEndAnswer = 200;
    int uploadAnswer = 2000;
    int uploadFrameRest = 24;
    int uploadTruncatedPause = 100;

    // The fixed pauses between bytes and the wait for written bytes to
    // leave at the line's rate. A real line needs them; a harness whose
    // module answers inside the write skips them.
    bool pauses = true;

    // The same wire with the short answer windows `scale` times wider: a
    // loaded machine answers them later (OSTREL_TIMEOUT_SCALE).
    ClassicTimings widened(int scale) const {
        ClassicTimings wide = *this;
        for (int ClassicTimings::*window :
             {&ClassicTimings::bootFrameAnswer, &ClassicTimings::xmodemAnswer, &ClassicTimings::frameLengthAnswer,
              &ClassicTimings::frameLengthAnswerMulti, &ClassicTimings::endOfDownloadAnswer,
              &ClassicTimings::eraseReport, &ClassicTimings::customizationEndAnswer, &ClassicTimings::uploadFrameRest})
            wide.*window *= scale;
        return wide;
    }
};

}  // namespace ostrel::classic
