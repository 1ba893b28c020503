// How received bytes become the console's lines.
#include <QtTest>

#include "tester/ReceiveLines.h"

using ostrel::tamsic::ReceiveLines;

// Lets std::string serve as the type of a test data column.
Q_DECLARE_METATYPE(std::string)

class ReceiveLinesTest : public QObject {
    Q_OBJECT

private slots:
    void cutsLines_data() {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<std::string>("pending");
        QTest::newRow("answer") << std::string("OK\r\n") << QStringList{"OK"} << std::string();
        QTest::newRow("line ends only") << std::string("\r\n\r\n\r") << QStringList{} << std::string();
        QTest::newRow("echo") << std::string("AT+CSQ\r\r\n+CSQ: 23,99\r\n") << QStringList{"AT+CSQ", "+CSQ: 23,99"}
                              << std::string();
        QTest::newRow("prompt") << std::string("\r\n> ") << QStringList{">"} << std::string(" ");
        QTest::newRow("ctrl-z ends and stays") << std::string(
                                                      "Hello\x1a"
                                                      "AB")
                                               << QStringList{"Hello\x1a"} << std::string("AB");
        QTest::newRow("600 bytes") << std::string(600, 'A') << QStringList{QString(512, 'A')} << std::string(88, 'A');
        QTest::newRow("512 with line end")
            << std::string(511, 'A') + "\r" << QStringList{QString(511, 'A')} << std::string();
    }
    void cutsLines() {
        QFETCH(std::string, bytes);
        QFETCH(QStringList, lines);
        QFETCH(std::string, pending);
        ReceiveLines receiver;
        QStringList got;
        for (const auto& line : receiver.Feed(bytes.data(), bytes.size())) got << QString::fromStdString(line);
        QCOMPARE(got, lines);
        QCOMPARE(receiver.Pending(), pending);
    }

    // A line split over two deliveries is joined.
    void joinsDeliveries() {
        // The same receiver takes both parts: "+CS" completes no line and is held until the next
        // six bytes bring the rest and the line end.
        ReceiveLines receiver;
        QVERIFY(receiver.Feed("+CS", 3).empty());
        const auto lines = receiver.Feed("Q: 1\r\n", 6);
        QCOMPARE(lines, std::vector<std::string>{"+CSQ: 1"});
    }
};

QTEST_GUILESS_MAIN(ReceiveLinesTest)
#include "ReceiveLinesTest.moc"
