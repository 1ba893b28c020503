// The port's RFC 2217 client against another implementation of the server
// (python3-serial's, in front of a loopback port): negotiation, line
// settings, escaping of 0xFF both ways, and DTR lowered at close.
#include <QtTest>

#include <mutex>

#include "tester/SerialPort.h"
#include "tests/support/TempDir.h"

using ostrel::tamsic::CSerialPort;

class Rfc2217InteropTest : public QObject {
    Q_OBJECT

private slots:
    void talksToAnotherServer() {
        ostrel::test::TempDir home("tamsic-interop");
        // The environment must point at the temporary home before the port opens, as COM5 is
        // defined in the Ports.ini written there.
        qputenv("OSTREL_HOME", QByteArray::fromStdString(home.path().string()));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(home.file("state")));
        QProcess server;
        server.start("/usr/bin/python3", {QFINDTESTDATA("rfc2217_loop_server.py")});
        // The server's first line names the port it listens on, so nothing can connect before it
        // arrives. mid(10) skips "listening ": from "listening 40123" it leaves 40123.
        QVERIFY(server.waitForReadyRead(10000));
        const QByteArray first = server.readLine().trimmed();
        QVERIFY2(first.startsWith("listening "), first.constData());
        home.write("Ports.ini", "[Ports]\nCOM5=rfc2217://127.0.0.1:" + first.mid(10).toStdString() + "\n");

        // Declared outside the block so that they outlive the port, whose receiver refers to both
        // from another thread.
        std::mutex mutex;
        std::string received;
        {
            CSerialPort port;
            port.SetPortNumber(5);
            port.SetBaudRate(57600);
            port.SetHandshake(CSerialPort::kHardwareHandshake);
            QVERIFY(port.Open([&](const char* data, int count) {
                std::lock_guard lock(mutex);
                received.append(data, static_cast<std::size_t>(count));
            }));
            QTRY_VERIFY(port.IsOpen());
            // 0xFF introduces commands in Telnet, which RFC 2217 builds on, so as data it travels
            // doubled. Six bytes are queued, and the same six must come back from the loopback.
            const std::string command = "AT\xff+X\r";
            QVERIFY(port.Queue(command));
            // The temporary lock lasts until the end of the full expression, so the comparison
            // itself runs under the mutex.
            QTRY_COMPARE((std::lock_guard(mutex), received), command);
            QVERIFY(port.SetBaudRateNow(9600));
            QVERIFY(port.Queue("AT\r"));
            QTRY_COMPARE((std::lock_guard(mutex), received), command + "AT\r");
            port.Close();
            // Close() does not mean the thread has ended, so its end is awaited before the block
            // destroys the port.
            QTRY_VERIFY(!port.IsThreadAlive());
        }
        // The server's log is read once it has exited, so that the last line is the final state of
        // the control lines: DTR down, RTS still up.
        QTRY_COMPARE_WITH_TIMEOUT(server.state(), QProcess::NotRunning, 10000);
        const QString log = QString::fromUtf8(server.readAllStandardOutput());
        QVERIFY2(log.contains("baudrate=57600 bytesize=8 parity=N stopbits=1 rtscts=True dtr=True rts=True"),
                 qPrintable(log));
        QVERIFY2(log.contains("baudrate=9600 bytesize=8 parity=N stopbits=1 rtscts=True dtr=True"), qPrintable(log));
        QVERIFY2(log.trimmed().endsWith("dtr=False rts=True"), qPrintable(log));
    }
};

QTEST_GUILESS_MAIN(Rfc2217InteropTest)
#include "Rfc2217InteropTest.moc"
