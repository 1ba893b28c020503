// Every time limit the host keeps with the module, in milliseconds: the boot
// ROMs' answer windows, the session handshake, the link's default wait, the
// command channel, streams and uploads. The defaults are the limits the
// modules are built to meet; a test on a loaded machine widens them all with
// Widened(), which never narrows one.
#pragma once

namespace ostrel {

struct BootTimeouts {
    int romAnswerMs = 100;          // ROM NAK to the wake, ACK to a speed packet or a block (families 1, 3, 7, 8)
    int romProbeMs = 100;           // NAK of a family-1 or family-3 ROM to the autodetection's wake
    int probeSyncMs = 100;          // the baseband ROM's announce bytes during autodetection
    int basebandSyncMs = 5000;      // the baseband ROM's announce bytes when its family is known
    int basebandAnswerMs = 1000;    // every later baseband ROM answer
    int sumAnswerMs = 500;          // the family-10 ROM's answer to each packet
    int sumCtsMs = 50;              // the family-10 ROM's CTS after its UART restart
    int xmodemWakeMs = 500;         // the family-2 ROM's NAK to its speed digit
    int xmodemAckMs = 100;          // the family-2 ROM's ACK to each block
    int uartAnswerMs = 1000;        // each acknowledge and reply of the UART download mode
    int handshakeResyncMs = 10000;  // the started downloader's first CTS handshake
    int handshakeMs = 1000;         // its answers to our version frame
};

struct CommandTimeouts {
    int resyncMs = 8000;           // CTS handshake before each command
    int frameMs = -1;              // the command frame (the link's default)
    int acceptMs = 8000;           // acceptance and the step count
    int valueMs = 5000;            // error numbers and time estimates
    int stepMs = 5000;             // the answer that opens a step
    int singleStepExtraMs = 5000;  // added to the estimate of a lone step
    int stepExtraMs = 2000;        // added to the estimate of each of several steps
    int messageMs = 1000;          // a target message frame
};

struct StreamTimeouts {
    int answerMs = 2000;    // answer to a frame or a size announcement
    int storageMs = 18000;  // first wait for the storage answer
    int resyncMs = 5000;    // CTS handshake after a failed try
};

struct UploadTimeouts {
    int kindMs = 60000;        // waiting for the next message
    int resyncMs = 60000;      // resynchronising after a failure
    int bodyMs = 10000;        // the rest of a message
    int sizeResyncMs = 10000;  // resynchronising after a size announcement
};

struct LinkTimeouts {
    BootTimeouts boot;
    int linkDefaultMs = 25000;  // what a negative time-out of the link means
    CommandTimeouts command;
    StreamTimeouts stream;
    UploadTimeouts upload;
};

// Every limit multiplied by `factor`; a factor below 1 leaves them as they are.
LinkTimeouts Widened(LinkTimeouts timeouts, int factor);

}  // namespace ostrel
