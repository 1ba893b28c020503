// The console window driven through its controls against ostrel-sim's modem
// over RFC 2217; COM1 (and COM2) are mapped to the simulator in a temporary
// module directory.
#include <sys/file.h>

#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "tester/TamsicDlg.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/ui/tamsic/PtyPeer.h"

using ostrel::tamsic::CTamsicDlg;
using ostrel::test::SimProcess;
using ostrel::test::TempDir;

namespace {

const QString kPortInUse = "串口被占用或者不存在";
const QString kPortNotOpen = "串口没有打开";
const QString kCtrlZ = QString(QChar(26));

SimProcess* StartModem(const QString& rate = "115200") {
    return new SimProcess({"--personality", "modem", "--modem-rate", rate.toStdString()});
}

}  // namespace

class TamsicDlgTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        home_ = std::make_unique<TempDir>("tamsic-dlg");
        qputenv("OSTREL_HOME", QByteArray::fromStdString(home_->path().string()));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(home_->file("state")));
        modem_.reset(StartModem());
        mapPorts({{1, modem_->url()}});
        messages_.clear();
        dialog_ = std::make_unique<CTamsicDlg>();
        dialog_->SetMessageBox([this](QWidget*, const QString& text) { messages_ << text; });
        dialog_->show();
        // COM1 opens at 115200 as soon as the window is up.
        QTRY_VERIFY(dialog_->Port().IsOpen());
    }

    void cleanup() {
        dialog_.reset();
        modem_.reset();
        home_.reset();
    }

    void opensAtTheChosenRate_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("rate");
        QTest::newRow("57600") << 2 << "57600";
        QTest::newRow("19200") << 3 << "19200";
    }
    // The modem answers only when the PC's line runs at its own rate.
    void opensAtTheChosenRate() {
        QFETCH(int, index);
        QFETCH(QString, rate);
        std::unique_ptr<SimProcess> other(StartModem(rate));
        mapPorts({{1, modem_->url()}, {2, other->url()}});
        field("1000")->setText("2");
        control<QComboBox>("1003")->setCurrentIndex(index);
        click("1010");
        QTRY_VERIFY(dialog_->Port().IsOpen());
        QCOMPARE(dialog_->Port().PortNumber(), 2);
        click("1005");
        QTRY_COMPARE(lines(), QStringList({"AT+CSQ", "+CSQ: 23,99", "OK"}));
        QVERIFY(messages_.isEmpty());
    }

    void buttonsSendTheirCommands_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("AT+CSQ") << "1005" << "" << QStringList{"AT+CSQ", "+CSQ: 23,99", "OK"};
        QTest::newRow("AT+CCID") << "1021" << "" << QStringList{"AT+CCID", "+CCID: 89860012345678901234", "OK"};
        QTest::newRow("AT+CGMR") << "1019" << "" << QStringList{"AT+CGMR", "SIMMODEM R01A01", "OK"};
        QTest::newRow("ATD") << "1006" << "" << QStringList{"ATD10086;", "OK"};
        QTest::newRow("ATH") << "1007" << "" << QStringList{"ATH", "OK"};
        QTest::newRow("AT+CGDCONT") << "1020" << "" << QStringList{"AT+CGDCONT=1,\"IP\",\"CMWAP\"", "OK"};
        QTest::newRow("AT+CMGF=0") << "1012" << "" << QStringList{"AT+CMGF=0", "OK"};
        QTest::newRow("AT+CMGF=1") << "1008" << "" << QStringList{"AT+CMGF=1", "OK"};
        QTest::newRow("ATE1") << "1013" << "" << QStringList{"ATE1", "OK"};
        QTest::newRow("ATE0") << "1009" << "" << QStringList{"ATE0", "OK"};
        QTest::newRow("AT^SCID") << "1023" << "" << QStringList{"AT^SCID", "^SCID: 89860012345678901234", "OK"};
        QTest::newRow("AT^SSYNC") << "1022" << "" << QStringList{"AT^SSYNC=1", "OK"};
        QTest::newRow("ATI3") << "1024" << "" << QStringList{"ATI3", "SIMMODEM R01A01", "OK"};
        QTest::newRow("AT+IPR?") << "1028" << "" << QStringList{"AT+IPR?", "+IPR: 115200", "OK"};
        QTest::newRow("AT&W") << "1017" << "" << QStringList{"AT&W", "OK"};
        QTest::newRow("custom") << "1015" << "AT+CMGF?" << QStringList{"AT+CMGF?", "+CMGF: 0", "OK"};
        QTest::newRow("unknown") << "1015" << "AT+NOPE" << QStringList{"AT+NOPE", "ERROR"};
    }
    // The modem echoes each command, so the first line shows what was sent
    // (without its carriage return); two line ends add no empty line.
    void buttonsSendTheirCommands() {
        QFETCH(QString, button);
        QFETCH(QString, custom);
        QFETCH(QStringList, expected);
        field("1014")->setText(custom);
        click(button);
        QTRY_COMPARE(lines(), expected);
    }

    void echoTurnedOff() {
        click("1009");
        QTRY_COMPARE(lines(), QStringList({"ATE0", "OK"}));
        click("1005");
        QTRY_COMPARE(lines(), QStringList({"ATE0", "OK", "+CSQ: 23,99", "OK"}));
    }

    // 512 bytes without a line end show as a line at once; the rest waits
    // for its line end.
    void longTextWithoutLineEnd() {
        field("1014")->setText(QString(600, 'A'));  // cut to 512 bytes: no carriage return goes out
        click("1015");
        QTRY_COMPARE(lines(), QStringList({QString(512, 'A')}));
        field("1014")->setText(QString(87, 'B'));
        click("1015");
        QTRY_COMPARE(lines(), QStringList({QString(512, 'A'), QString(87, 'B')}));
    }

    void autoClear_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("afterNinth");
        QTest::newRow("on") << true << 3;
        QTest::newRow("off") << false << 27;
    }
    // Eight answers of three lines fill 24 lines, which stay visible until
    // the next command empties the list first.
    void autoClear() {
        QFETCH(bool, on);
        QFETCH(int, afterNinth);
        control<QCheckBox>("1018")->setChecked(on);
        for (int sent = 1; sent <= 8; ++sent) {
            click("1005");
            QTRY_COMPARE(list()->count(), 3 * sent);
        }
        click("1005");
        QTRY_COMPARE(list()->count(), afterNinth);
        QCOMPARE(list()->item(afterNinth - 1)->text(), QString("OK"));
    }

    // The command leaves at 115200 and only then does the PC switch: the
    // modem would not understand it at 9600, nor answer later at 115200.
    void iprSwitchesAfterTheCommandWasWritten() {
        click("1026");
        QTRY_COMPARE(lines(), QStringList({"AT+IPR=9600", "OK"}));
        QCOMPARE(control<QComboBox>("1003")->currentText(), QString("9600"));
        click("1016");
        click("1028");
        QTRY_COMPARE(lines(), QStringList({"AT+IPR?", "+IPR: 9600", "OK"}));
        click("1016");
        click("1027");
        QTRY_COMPARE(lines(), QStringList({"AT+IPR=115200", "OK"}));
        QCOMPARE(control<QComboBox>("1003")->currentText(), QString("115200"));
        click("1005");
        QTRY_COMPARE(lines(), QStringList({"AT+IPR=115200", "OK", "AT+CSQ", "+CSQ: 23,99", "OK"}));
    }

    // Choosing a rate in the list applies it to the open port at once: a
    // modem at 9600 answers once the PC's line, opened at 115200, follows.
    void selectingARateAppliesIt() {
        std::unique_ptr<SimProcess> slow(StartModem("9600"));
        mapPorts({{1, modem_->url()}, {2, slow->url()}});
        field("1000")->setText("2");
        click("1010");
        QTRY_VERIFY(dialog_->Port().IsOpen());
        auto* rates = control<QComboBox>("1003");
        rates->setCurrentIndex(1);
        emit rates->activated(1);
        click("1005");
        QTRY_COMPARE(lines(), QStringList({"AT+CSQ", "+CSQ: 23,99", "OK"}));
    }

    void shortMessage() {
        click("1025");
        // The prompt "\r\n> " shows as ">", its space starts the echoed text.
        QTRY_COMPARE(lines(), QStringList({kCtrlZ, "AT+CMGF=1", "OK", "AT+CMGS=\"10086\"", ">", " Hello",
                                           "+CMGS: 1", "OK"}));
        QVERIFY(messages_.isEmpty());
    }

    void sendingWithThePortClosed() {
        click("1011");
        QTRY_VERIFY(!dialog_->Port().IsOpen());
        click("1005");
        QCOMPARE(messages_, QStringList({kPortNotOpen}));
    }

    void portThatCannotBeOpened_data() {
        QTest::addColumn<QString>("device");
        QTest::newRow("missing device") << "/dev/ostrel-no-such-tty";
        QTest::newRow("refused network port") << "rfc2217://127.0.0.1:1";
        QTest::newRow("device in use") << "pty";
    }
    void portThatCannotBeOpened() {
        QFETCH(QString, device);
        ostrel::test::PtyPeer pty;
        const int taken = ::open(pty.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(taken >= 0 && ::flock(taken, LOCK_EX) == 0);
        mapPorts({{1, modem_->url()}, {2, device == "pty" ? pty.device() : device.toStdString()}});
        field("1000")->setText("2");
        click("1010");
        QCOMPARE(messages_, QStringList({kPortInUse}));
        QTRY_VERIFY(!dialog_->Port().IsThreadAlive());
        QVERIFY(!dialog_->Port().IsOpen());
        ::close(taken);
    }

    void nextPort() {
        click("1005");
        QTRY_VERIFY(!lines().isEmpty());
        field("1000")->setText("3");
        click("1001");
        QCOMPARE(field("1000")->text(), QString("4"));
        QCOMPARE(list()->count(), 0);
        QTRY_VERIFY(!dialog_->Port().IsOpen());
    }

    // What is typed goes out in code page 936 and what arrives is shown from
    // it; Return in the command field sends, and never closes the window.
    void codePage936OnTheLine() {
        ostrel::test::PtyPeer pty;
        mapPorts({{1, modem_->url()}, {3, pty.device()}});
        field("1000")->setText("3");
        click("1010");
        QTRY_VERIFY(dialog_->Port().IsOpen());
        pty.receive(100);
        field("1014")->setText("AT+CMGS=你好");
        QTest::keyClick(field("1014"), Qt::Key_Return);
        QCOMPARE(pty.receive(), std::string("AT+CMGS=\xc4\xe3\xba\xc3\r"));
        QVERIFY(dialog_->isVisible());
        pty.send("\xc4\xe3\xba\xc3\r\n");
        QTRY_COMPARE(lines(), QStringList({"你好"}));
    }

    // After the "not open" box the user presses Return again: still no end.
    void returnAfterAnErrorKeepsTheWindow() {
        click("1011");
        QTRY_VERIFY(!dialog_->Port().IsOpen());
        field("1014")->setText("AT");
        QTest::keyClick(field("1014"), Qt::Key_Return);
        QTest::keyClick(field("1014"), Qt::Key_Return);
        QCOMPARE(messages_, QStringList({kPortNotOpen, kPortNotOpen}));
        QVERIFY(dialog_->isVisible());
    }

    void aboutBoxFromTheWindowMenu() {
        auto* about = dialog_->findChild<QAction*>("16");
        QVERIFY(about);
        QCOMPARE(about->text(), QString("关于 Tamsic(&A)..."));
        QString title, text;
        QTimer::singleShot(0, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            title = box->windowTitle();
            if (auto* label = box->findChild<QLabel*>()) text = label->text();
            box->close();
        });
        about->trigger();
        QCOMPARE(title, QString("关于 Tamsic"));
        QCOMPARE(text, QString("Tamsic 1.0 版"));
    }

private:
    void mapPorts(const std::vector<std::pair<int, std::string>>& ports) {
        std::string ini = "[Ports]\n";
        for (const auto& [number, device] : ports) ini += "COM" + std::to_string(number) + "=" + device + "\n";
        home_->write("Ports.ini", ini);
    }

    template <typename Widget>
    Widget* control(const QString& id) {
        auto* widget = dialog_->findChild<Widget*>(id);
        if (!widget) qFatal("no control %s", qPrintable(id));
        return widget;
    }
    QLineEdit* field(const QString& id) { return control<QLineEdit>(id); }
    QListWidget* list() { return control<QListWidget>("1004"); }
    void click(const QString& id) { QTest::mouseClick(control<QPushButton>(id), Qt::LeftButton); }

    QStringList lines() {
        QStringList texts;
        for (int row = 0; row < list()->count(); ++row) texts << list()->item(row)->text();
        return texts;
    }

    std::unique_ptr<TempDir> home_;
    std::unique_ptr<SimProcess> modem_;
    std::unique_ptr<CTamsicDlg> dialog_;
    QStringList messages_;
};

QTEST_MAIN(TamsicDlgTest)
#include "TamsicDlgTest.moc"
