// The port's watcher against a pseudo-terminal: queued commands on the wire,
// notifications for what arrives, and the error log.
#include <QtTest>

#include <chrono>
#include <mutex>
#include <thread>

#include "tester/ErrorLog.h"
#include "tester/CSerialPort.h"
#include "tests/support/TempDir.h"
#include "tests/ui/tamsic/PtyPeer.h"

using ostrel::tamsic::CSerialPort;

namespace {

// What the watcher hands over, one entry per notification.
class Received {
public:
    // The function keeps a pointer to this object, so a Received must be declared before the port
    // that uses it and outlive it.
    CSerialPort::Receiver receiver() {
        return [this](const char* data, int count) {
            std::lock_guard lock(mutex_);
            chunks_.emplace_back(data, static_cast<std::size_t>(count));
        };
    }
    // Returns a copy made under the lock, so a test can compare it while the watcher appends more.
    std::vector<std::string> chunks() const {
        std::lock_guard lock(mutex_);
        return chunks_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> chunks_;
};

}  // namespace

class SerialPortTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        home_ = std::make_unique<ostrel::test::TempDir>("tamsic-port");
        qputenv("OSTREL_HOME", QByteArray::fromStdString(home_->path().string()));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(home_->file("state")));
        // COM3 leads to the pseudo-terminal; COM7 names a file that is never created, for the test
        // of a failing open.
        home_->write("Ports.ini", "[Ports]\nCOM3=" + pty_.device() + "\nCOM7=" + home_->file("missing") + "\n");
    }
    void cleanup() { home_.reset(); }

    // An empty command is refused, and one of 600 bytes is accepted but cut to 512. The wire
    // therefore carries 7 + 512 + 4 = 523 bytes, in the order queued.
    void commandsAreWrittenInOrderAndCut() {
        CSerialPort port;
        port.SetPortNumber(3);
        port.SetBaudRate(115200);
        QVERIFY(port.Open({}));
        QTRY_VERIFY(port.IsOpen());
        const std::string longCommand(600, 'x');
        QVERIFY(port.Queue("AT+CSQ\r"));
        QVERIFY(!port.Queue(""));
        QVERIFY(port.Queue(longCommand));
        QVERIFY(port.Queue("ATH\r"));
        // Waits until everything is written before reading, because receive() stops at the first
        // 300 ms of quiet.
        QTRY_VERIFY(!port.HasUnwrittenCommands());
        QCOMPARE(pty_.receive(), "AT+CSQ\r" + std::string(512, 'x') + "ATH\r");
    }

    // Queue() refuses both before the port is opened and after it is closed, and the silent wire
    // confirms that neither command was kept for later.
    void closedPortQueuesNothing() {
        CSerialPort port;
        port.SetPortNumber(3);
        QVERIFY(!port.Queue("AT\r"));
        QVERIFY(port.Open({}));
        QTRY_VERIFY(port.IsOpen());
        port.Close();
        QTRY_VERIFY(!port.IsOpen());
        QVERIFY(!port.Queue("AT\r"));
        QCOMPARE(pty_.receive(200), std::string());
    }

    // The watcher pauses 50 ms after each write, so a burst fills all 32
    // slots; what does not fit is refused and nothing queued is overwritten.
    void fullQueueRefusesWithoutOverwriting() {
        CSerialPort port;
        port.SetPortNumber(3);
        QVERIFY(port.Open({}));
        QTRY_VERIFY(port.IsOpen());
        std::string expected;
        int accepted = 0;
        for (int i = 0; i < 64; ++i) {
            const std::string command = "AT" + std::to_string(i) + "\r";
            if (port.Queue(command)) {
                expected += command;
                ++accepted;
            }
        }
        QVERIFY(accepted >= CSerialPort::kSlots);
        QVERIFY(accepted < 64);
        QTRY_VERIFY_WITH_TIMEOUT(!port.HasUnwrittenCommands(), 10000);
        QCOMPARE(pty_.receive(), expected);
        QVERIFY(ostrel::test::TempDir::read(ostrel::tamsic::SerialErrorLogPath()).find("Queue()") != std::string::npos);
    }

    void eachArrivalIsNotified() {
        Received received;
        CSerialPort port;
        port.SetPortNumber(3);
        QVERIFY(port.Open(received.receiver()));
        QTRY_VERIFY(port.IsOpen());
        pty_.send("OK\r\n");
        // The first arrival is awaited before the second is sent; otherwise one read could take
        // both and give a single notification. "+CSQ" has no line end, so bytes are passed on as
        // they come, not by line.
        QTRY_COMPARE(received.chunks().size(), std::size_t{1});
        pty_.send("+CSQ");
        QTRY_COMPARE(received.chunks(), (std::vector<std::string>{"OK\r\n", "+CSQ"}));
    }

    // Open() succeeds even here, because the device is opened on the watcher's thread. The failure
    // shows as that thread ending, so the log is read only after that. Code 2 is ENOENT.
    void unopenablePortLogsOneEntry() {
        CSerialPort port;
        port.SetPortNumber(7);
        QVERIFY(port.Open({}));
        QTRY_VERIFY(!port.IsThreadAlive());
        QVERIFY(!port.IsOpen());
        const std::string log = ostrel::test::TempDir::read(ostrel::tamsic::SerialErrorLogPath());
        QVERIFY2(log.starts_with("WARNING:  Fail to CreateFile() Failed with the following error: \n"
                                 "No such file or directory\nPort: 7\nCode: 2\n"),
                 log.c_str());
        // An entry holds a single '\r', so counting them counts the entries.
        QCOMPARE(std::count(log.begin(), log.end(), '\r'), 1);
    }

private:
    // Shared by all tests, while the home directory is new for each. Bytes a test leaves unread on
    // the master would turn up in the next one.
    ostrel::test::PtyPeer pty_;
    std::unique_ptr<ostrel::test::TempDir> home_;
};

QTEST_GUILESS_MAIN(SerialPortTest)
#include "SerialPortTest.moc"
