/*
 * Turns a client's Telnet stream into calls on the serial device and appends the replies to the
 * output buffer. Received bytes pass through the decoder, whose callbacks gather data, negotiate
 * options and carry out COM-port commands. Gathered data is handed over before each option or
 * command, so the device sees both in the order the client sent them. Line settings and control
 * lines are remembered here, and queries for them are answered from that copy without asking the
 * device.
 */
#include "sim/rfc2217/ComPortServer.h"

namespace ostrel::sim {

using namespace telnet;

namespace {

bool supported(std::uint8_t opt) { return opt == OPT_BINARY || opt == OPT_SGA || opt == OPT_COM_PORT; }

std::uint32_t bigEndian32(const Bytes& v) {
    // Reads four bytes unchecked, so the caller must test the size first. 00 01 C2 00 gives
    // 115200.
    return (std::uint32_t{v[0]} << 24) | (std::uint32_t{v[1]} << 16) | (std::uint32_t{v[2]} << 8) | std::uint32_t{v[3]};
}

Bytes bigEndianBytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

}  // namespace

// Device and output buffer are held by reference and must outlive the server. The callbacks
// capture this object, so it must not be copied or moved to another address.
ComPortServer::ComPortServer(SerialDevice& device, Bytes& output, std::string signature)
    : device_(device),
      out_(output),
      signature_(std::move(signature)),
      decoder_({[this](std::uint8_t b) { pendingData_.push_back(b); },
                [this](std::uint8_t verb, std::uint8_t opt) { option(verb, opt); },
                [this](std::uint8_t opt, const Bytes& payload) { subnegotiation(opt, payload); }}) {
    // 8-bit data both ways, no go-ahead, and the COM-port option.
    offer(WILL, OPT_BINARY);
    offer(DO, OPT_BINARY);
    offer(WILL, OPT_SGA);
    offer(WILL, OPT_COM_PORT);
}

void ComPortServer::received(const std::uint8_t* bytes, std::size_t count) {
    decoder_.feed(bytes, count);
    // Delivers the data that followed the last option or command in this slice.
    flushData();
}

void ComPortServer::flushData() {
    if (pendingData_.empty()) return;
    Bytes data;
    // Emptied before the device is called, so a call back into this server would not deliver the
    // same bytes twice.
    data.swap(pendingData_);
    device_.hostData(data.data(), data.size());
}

void ComPortServer::sendData(const std::uint8_t* bytes, std::size_t count) { appendEscaped(out_, bytes, count); }

void ComPortServer::offer(std::uint8_t verb, std::uint8_t opt) {
    // The pending flag marks the client's next word on this option as the answer to our offer,
    // which option() then leaves without a reply.
    OptionState& s = options_[opt];
    if (verb == WILL) {
        s.localPending = true;
    } else {
        s.remotePending = true;
    }
    appendOption(out_, verb, opt);
}

// Option negotiation: agree to what we support, refuse the rest once, and
// never answer an answer, so that no loop can start.
void ComPortServer::option(std::uint8_t verb, std::uint8_t opt) {
    flushData();
    OptionState& s = options_[opt];
    const bool wasActive = comPortActive_;
    switch (verb) {
        // After our DO for binary, the client's WILL only switches the option on. An unprompted
        // WILL for a supported option gets one DO, and a repeated one gets nothing.
        case WILL:
            if (!supported(opt)) {
                if (!s.remoteRefused) appendOption(out_, DONT, opt);
                s.remoteRefused = true;
            } else if (!s.remote) {
                s.remote = true;
                if (!s.remotePending) appendOption(out_, DO, opt);
            }
            s.remotePending = false;
            break;
        case WONT:
            // A refusal of our offer is taken silently, the end of an active option is confirmed
            // with DONT, and a WONT for an option that is neither is ignored.
            if (s.remote || s.remotePending) {
                if (!s.remotePending) appendOption(out_, DONT, opt);
                s.remote = false;
                s.remotePending = false;
            }
            break;
        // Mirrors WILL for the server's own side of the option.
        case DO:
            if (!supported(opt)) {
                if (!s.localRefused) appendOption(out_, WONT, opt);
                s.localRefused = true;
            } else if (!s.local) {
                s.local = true;
                if (!s.localPending) appendOption(out_, WILL, opt);
            }
            s.localPending = false;
            break;
        case DONT:
            if (s.local || s.localPending) {
                if (!s.localPending) appendOption(out_, WONT, opt);
                s.local = false;
                s.localPending = false;
            }
            break;
        default: break;
    }
    // Either direction is enough, as a client may answer our WILL with DO or send its own WILL.
    comPortActive_ = options_[OPT_COM_PORT].local || options_[OPT_COM_PORT].remote;
    if (comPortActive_ && !wasActive) comPortActivated();
}

void ComPortServer::comPortActivated() {
    // Tell the client where the modem lines stand from the start.
    notifyModemState(device_.modemLines());
}

void ComPortServer::subnegotiation(std::uint8_t opt, const Bytes& payload) {
    flushData();
    // The payload needs at least the command byte that is split off below.
    if (opt != OPT_COM_PORT || payload.empty()) return;
    comPortCommand(payload[0], Bytes(payload.begin() + 1, payload.end()));
}

void ComPortServer::answer(std::uint8_t command, const Bytes& value) {
    Bytes payload;
    payload.reserve(value.size() + 1);
    payload.push_back(static_cast<std::uint8_t>(command + comport::SERVER_OFFSET));
    for (std::uint8_t b : value) payload.push_back(b);
    appendSubnegotiation(out_, OPT_COM_PORT, payload);
}

void ComPortServer::comPortCommand(std::uint8_t command, const Bytes& value) {
    using namespace comport;
    // A missing value reads as 0. For data size, parity and stop size that is out of range, so the
    // command changes nothing and just returns the current setting; the masks do take 0.
    const std::uint8_t v = value.empty() ? 0 : value[0];
    const LineFormat before = format_;
    switch (command) {
        case SIGNATURE:
            if (value.empty()) answer(SIGNATURE, Bytes(signature_.begin(), signature_.end()));
            break;
        case SET_BAUDRATE:
            if (value.size() < 4) return;
            // Rate 0 is a query. The answer carries the rate in force, which is 0 until the client
            // has set one.
            if (const std::uint32_t rate = bigEndian32(value); rate != 0) format_.baudRate = rate;
            answer(SET_BAUDRATE, bigEndianBytes(format_.baudRate));
            break;
        case SET_DATASIZE:
            if (v >= 5 && v <= 8) format_.dataBits = v;
            answerByte(SET_DATASIZE, format_.dataBits);
            break;
        case SET_PARITY:
            if (v >= parity::NONE && v <= parity::SPACE) format_.parity = v;
            answerByte(SET_PARITY, format_.parity);
            break;
        case SET_STOPSIZE:
            if (v >= stopsize::ONE && v <= stopsize::ONE_AND_HALF) format_.stopBits = v;
            answerByte(SET_STOPSIZE, format_.stopBits);
            break;
        case SET_CONTROL: control(v); break;
        // Only recorded: sendData() appends regardless, so its caller has to consult
        // outputSuspended().
        case FLOWCONTROL_SUSPEND: suspended_ = true; break;
        case FLOWCONTROL_RESUME: suspended_ = false; break;
        case SET_LINESTATE_MASK:
            lineMask_ = v;
            answerByte(SET_LINESTATE_MASK, lineMask_);
            break;
        case SET_MODEMSTATE_MASK:
            modemMask_ = v;
            answerByte(SET_MODEMSTATE_MASK, modemMask_);
            // Reports the present levels under the new mask, even if no line has changed.
            notifyModemState(device_.modemLines());
            break;
        case PURGE_DATA:
            // Value 1 drops data coming from the device, 2 data going to it, and 3 both; other
            // values are echoed without effect.
            if (v >= 1 && v <= 3) device_.purge((v & 2) != 0, (v & 1) != 0);
            answerByte(PURGE_DATA, v);
            break;
        default: break;  // notifications from the client mean nothing to a server
    }
    // Compared with the copy taken on entry, so repeating a setting does not reach the device.
    if (!(format_ == before)) device_.lineFormatChanged(format_);
}

void ComPortServer::control(std::uint8_t v) {
    // A set request is confirmed by its own code, while a query replaces it with the code of the
    // current state: after 8 has raised DTR, query 7 is answered with 8. Unknown codes are echoed
    // and do nothing.
    std::uint8_t reply = v;
    switch (v) {
        case 0: reply = outboundFlow_; break;
        case 1:
        case 2:
        // Flow control is remembered for queries only; the device is not told.
        case 3: outboundFlow_ = v; break;
        case 4: reply = break_ ? 5 : 6; break;
        case 5:
        case 6:
            break_ = v == 5;
            device_.setBreak(break_);
            break;
        case 7: reply = dtr_ ? 8 : 9; break;
        case 8:
        case 9:
            dtr_ = v == 8;
            device_.setDtr(dtr_);
            break;
        case 10: reply = rts_ ? 11 : 12; break;
        case 11:
        case 12:
            rts_ = v == 11;
            device_.setRts(rts_);
            break;
        case 13: reply = inboundFlow_; break;
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19: inboundFlow_ = v; break;
        default: break;
    }
    answerByte(comport::SET_CONTROL, reply);
}

void ComPortServer::modemLinesChanged(std::uint8_t previous, std::uint8_t current) {
    // The high four bits are line levels and the low four mark changes. When CTS rises from 0x00
    // to 0x10, the state becomes 0x11.
    std::uint8_t state = current & 0xF0;
    if ((previous ^ current) & modem::CTS) state |= modem::DELTA_CTS;
    if ((previous ^ current) & modem::DSR) state |= modem::DELTA_DSR;
    if ((previous ^ current) & modem::CD) state |= modem::DELTA_CD;
    // Only the falling edge of RI counts, so a rising RI alone sends nothing.
    if ((previous & modem::RI) && !(current & modem::RI)) state |= modem::TRAILING_RI;
    // A change whose low bit is masked out sends nothing, so a mask of 0xF0 stops these
    // notifications altogether.
    if (!comPortActive_ || (state & modemMask_ & 0x0F) == 0) return;
    notifyModemState(state);
}

void ComPortServer::notifyModemState(std::uint8_t state) {
    if (modemStateSilent_) return;
    answerByte(comport::NOTIFY_MODEMSTATE, static_cast<std::uint8_t>(state & modemMask_));
}

}  // namespace ostrel::sim
