// An in-memory RAM downloader on a fake line: it acknowledges command
// frames and answers them (a plain step, or a data step for the codes given
// a reply), takes the stream that follows INIT, and answers the frame that
// closes it. Everything the host sent is kept for the tests to compare.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/unit/link/FakeLink.h"

namespace ostrel::test {

class FakeDownloader {
public:
    struct Stream {
        std::vector<int> announced;  // frame sizes, the end marker included
        Bytes data;
    };

    std::vector<Bytes> frames;                               // command and closing frame payloads, in order
    std::vector<Stream> streams;                             // one per INIT
    std::map<std::uint8_t, std::vector<Bytes>> dataReplies;  // by command code, in order of use

    explicit FakeDownloader(FakeTarget& target) {
        target.onWrite = [this](FakeTarget& t, const Bytes& bytes) { take(t, bytes); };
    }

    // The payloads of the frames that carried a command, code first.
    std::vector<Bytes> commands() const {
        std::vector<Bytes> list;
        for (const auto& f : frames)
            if (f.size() >= 2 && f[0] == 0xEE) list.emplace_back(f.begin() + 1, f.end());
        return list;
    }

private:
    void take(FakeTarget& t, const Bytes& bytes) {
        if (streaming_) return streamUnit(t, bytes);
        if (bytes.size() < 2 || bytes.size() != bytes[0] + 2u) return;  // an answer byte
        const Bytes payload(bytes.begin() + 1, bytes.end() - 1);
        frames.push_back(payload);
        t.send({0x06});
        const bool init = payload.size() >= 2 && payload[0] == 0xEE && payload[1] == 0x20;
        auto& queue = payload.size() >= 2 ? dataReplies[payload[1]] : dataReplies[0xFF];
        if (payload.size() >= 2 && payload[0] == 0xEE && !queue.empty()) {
            t.send(Concat({{0xD4}, BigEndian32(1), {0xAA}, BigEndian32(0), Frame(queue.front())}));
            queue.erase(queue.begin());
        } else {
            t.send(Concat({{0xD4}, BigEndian32(1), {0xD4}, BigEndian32(0), {0xEF}}));
        }
        if (init) {
            streams.emplace_back();
            streaming_ = true;
        }
    }

    void streamUnit(FakeTarget& t, const Bytes& bytes) {
        Stream& s = streams.back();
        if (bytes[0] == 'T') {
            const int size = (bytes[1] << 8) | bytes[2];
            s.announced.push_back(size);
            t.send({0xD4});
            if (size == 0x5AA5) {
                t.send({0x55});
                streaming_ = false;
            }
        } else if (bytes[0] == 'R') {
            s.data.insert(s.data.end(), bytes.begin() + 2, bytes.end() - 1);
            t.send({0xD4, 0x55});
        }
    }

    bool streaming_ = false;
};

}  // namespace ostrel::test
