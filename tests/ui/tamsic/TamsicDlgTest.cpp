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

#include "core/ControlNumbers.h"
#include "tester/CTamsicDlg.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/ui/tamsic/PtyPeer.h"

using ostrel::tamsic::CTamsicDlg;
using ostrel::test::SimProcess;
using ostrel::test::TempDir;

namespace {

namespace controls = ostrel::control::tamsic;

// The tests compare whole lists of messages, so these texts must match the dialog's wording
// character for character.
const QString kPortInUse = "串口被占用或者不存在";
const QString kPortNotOpen = "串口没有打开";
// Character 26 is Ctrl+Z, which ends the text of a short message in the AT command set. It is
// expected as a displayed line of its own in shortMessage.
const QString kCtrlZ = QString(QChar(26));

// The caller owns the returned process and puts it straight into a unique_ptr. The rate is the
// modem's own line speed, whatever speed the dialog uses.
SimProcess* StartModem(const QString& rate = "115200") {
    return new SimProcess({"--personality", "modem", "--modem-rate", rate.toStdString()});
}

}  // namespace

class TamsicDlgTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The directory, the modem and the port map must be
    // ready before the dialog is built, because the dialog opens COM1 without being asked.
    void init() {
        home_ = std::make_unique<TempDir>("tamsic-dlg");
        qputenv("OSTREL_HOME", QByteArray::fromStdString(home_->path().string()));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(home_->file("state")));
        modem_.reset(StartModem());
        mapPorts({{1, modem_->url()}});
        // Qt Test runs all tests on one object, so messages of an earlier test would otherwise
        // still be in the list.
        messages_.clear();
        dialog_ = std::make_unique<CTamsicDlg>();
        // The replacement records the text and returns at once. A real modal box would wait for a
        // user and stall the test.
        dialog_->SetMessageBox([this](QWidget*, const QString& text) { messages_ << text; });
        dialog_->show();
        // COM1 opens at 115200 as soon as the window is up.
        QTRY_VERIFY(dialog_->Port().IsOpen());
    }

    // The dialog goes first, while the modem it talks to still runs and the directory with the
    // port map still exists. This also runs after a failed test.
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
        field(controls::kPortNumber)->setText("2");
        control<QComboBox>(controls::kRate)->setCurrentIndex(index);
        click(controls::kOpen);
        QTRY_VERIFY(dialog_->Port().IsOpen());
        QCOMPARE(dialog_->Port().PortNumber(), 2);
        click(controls::kSignalQuality);
        QTRY_COMPARE(lines(), QStringList({"AT+CSQ", "+CSQ: 23,99", "OK"}));
        QVERIFY(messages_.isEmpty());
    }

    void buttonsSendTheirCommands_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("AT+CSQ") << controls::kSignalQuality << "" << QStringList{"AT+CSQ", "+CSQ: 23,99", "OK"};
        QTest::newRow("AT+CCID") << controls::kCardId << ""
                                 << QStringList{"AT+CCID", "+CCID: 89860012345678901234", "OK"};
        QTest::newRow("AT+CGMR") << controls::kRevision << "" << QStringList{"AT+CGMR", "SIMMODEM R01A01", "OK"};
        QTest::newRow("ATD") << controls::kDial << "" << QStringList{"ATD10086;", "OK"};
        QTest::newRow("ATH") << controls::kHangUp << "" << QStringList{"ATH", "OK"};
        QTest::newRow("AT+CGDCONT") << controls::kPdpContext << ""
                                    << QStringList{"AT+CGDCONT=1,\"IP\",\"CMWAP\"", "OK"};
        QTest::newRow("AT+CMGF=0") << controls::kPduMode << "" << QStringList{"AT+CMGF=0", "OK"};
        QTest::newRow("AT+CMGF=1") << controls::kTextMode << "" << QStringList{"AT+CMGF=1", "OK"};
        QTest::newRow("ATE1") << controls::kEchoOn << "" << QStringList{"ATE1", "OK"};
        QTest::newRow("ATE0") << controls::kEchoOff << "" << QStringList{"ATE0", "OK"};
        QTest::newRow("AT^SCID") << controls::kSimCardId << ""
                                 << QStringList{"AT^SCID", "^SCID: 89860012345678901234", "OK"};
        QTest::newRow("AT^SSYNC") << controls::kSync << "" << QStringList{"AT^SSYNC=1", "OK"};
        QTest::newRow("ATI3") << controls::kIdentify << "" << QStringList{"ATI3", "SIMMODEM R01A01", "OK"};
        QTest::newRow("AT+IPR?") << controls::kRateQuery << "" << QStringList{"AT+IPR?", "+IPR: 115200", "OK"};
        QTest::newRow("AT&W") << controls::kStoreProfile << "" << QStringList{"AT&W", "OK"};
        QTest::newRow("custom") << controls::kSend << "AT+CMGF?" << QStringList{"AT+CMGF?", "+CMGF: 0", "OK"};
        QTest::newRow("unknown") << controls::kSend << "AT+NOPE" << QStringList{"AT+NOPE", "ERROR"};
    }
    // The modem echoes each command, so the first line shows what was sent
    // (without its carriage return); two line ends add no empty line.
    void buttonsSendTheirCommands() {
        QFETCH(int, button);
        QFETCH(QString, custom);
        QFETCH(QStringList, expected);
        field(controls::kCustom)->setText(custom);
        click(button);
        QTRY_COMPARE(lines(), expected);
    }

    void echoTurnedOff() {
        click(controls::kEchoOff);
        QTRY_COMPARE(lines(), QStringList({"ATE0", "OK"}));
        click(controls::kSignalQuality);
        QTRY_COMPARE(lines(), QStringList({"ATE0", "OK", "+CSQ: 23,99", "OK"}));
    }

    // 512 bytes without a line end show as a line at once; the rest waits
    // for its line end.
    void longTextWithoutLineEnd() {
        field(controls::kCustom)->setText(QString(600, 'A'));  // cut to 512 bytes: no carriage return goes out
        click(controls::kSend);
        QTRY_COMPARE(lines(), QStringList({QString(512, 'A')}));
        field(controls::kCustom)->setText(QString(87, 'B'));
        click(controls::kSend);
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
        control<QCheckBox>(controls::kAutoClear)->setChecked(on);
        for (int sent = 1; sent <= 8; ++sent) {
            click(controls::kSignalQuality);
            QTRY_COMPARE(list()->count(), 3 * sent);
        }
        click(controls::kSignalQuality);
        QTRY_COMPARE(list()->count(), afterNinth);
        QCOMPARE(list()->item(afterNinth - 1)->text(), QString("OK"));
    }

    // The command leaves at 115200 and only then does the PC switch: the
    // modem would not understand it at 9600, nor answer later at 115200.
    void iprSwitchesAfterTheCommandWasWritten() {
        click(controls::kRate9600);
        QTRY_COMPARE(lines(), QStringList({"AT+IPR=9600", "OK"}));
        QCOMPARE(control<QComboBox>(controls::kRate)->currentText(), QString("9600"));
        click(controls::kClearDisplay);
        click(controls::kRateQuery);
        QTRY_COMPARE(lines(), QStringList({"AT+IPR?", "+IPR: 9600", "OK"}));
        click(controls::kClearDisplay);
        click(controls::kRate115200);
        QTRY_COMPARE(lines(), QStringList({"AT+IPR=115200", "OK"}));
        QCOMPARE(control<QComboBox>(controls::kRate)->currentText(), QString("115200"));
        click(controls::kSignalQuality);
        QTRY_COMPARE(lines(), QStringList({"AT+IPR=115200", "OK", "AT+CSQ", "+CSQ: 23,99", "OK"}));
    }

    // Choosing a rate in the list applies it to the open port at once: a
    // modem at 9600 answers once the PC's line, opened at 115200, follows.
    void selectingARateAppliesIt() {
        std::unique_ptr<SimProcess> slow(StartModem("9600"));
        mapPorts({{1, modem_->url()}, {2, slow->url()}});
        field(controls::kPortNumber)->setText("2");
        click(controls::kOpen);
        QTRY_VERIFY(dialog_->Port().IsOpen());
        auto* rates = control<QComboBox>(controls::kRate);
        rates->setCurrentIndex(1);
        emit rates->activated(1);
        click(controls::kSignalQuality);
        QTRY_COMPARE(lines(), QStringList({"AT+CSQ", "+CSQ: 23,99", "OK"}));
    }

    void shortMessage() {
        click(controls::kShortMessage);
        // The prompt "\r\n> " shows as ">", its space starts the echoed text.
        QTRY_COMPARE(lines(),
                     QStringList({kCtrlZ, "AT+CMGF=1", "OK", "AT+CMGS=\"10086\"", ">", " Hello", "+CMGS: 1", "OK"}));
        QVERIFY(messages_.isEmpty());
    }

    void sendingWithThePortClosed() {
        click(controls::kClose);
        QTRY_VERIFY(!dialog_->Port().IsOpen());
        click(controls::kSignalQuality);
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
        field(controls::kPortNumber)->setText("2");
        click(controls::kOpen);
        QCOMPARE(messages_, QStringList({kPortInUse}));
        QTRY_VERIFY(!dialog_->Port().IsThreadAlive());
        QVERIFY(!dialog_->Port().IsOpen());
        ::close(taken);
    }

    void nextPort() {
        click(controls::kSignalQuality);
        QTRY_VERIFY(!lines().isEmpty());
        field(controls::kPortNumber)->setText("3");
        click(controls::kNextPort);
        QCOMPARE(field(controls::kPortNumber)->text(), QString("4"));
        QCOMPARE(list()->count(), 0);
        QTRY_VERIFY(!dialog_->Port().IsOpen());
    }

    // What is typed goes out in code page 936 and what arrives is shown from
    // it; Return in the command field sends, and never closes the window.
    void codePage936OnTheLine() {
        ostrel::test::PtyPeer pty;
        mapPorts({{1, modem_->url()}, {3, pty.device()}});
        field(controls::kPortNumber)->setText("3");
        click(controls::kOpen);
        QTRY_VERIFY(dialog_->Port().IsOpen());
        pty.receive(100);
        field(controls::kCustom)->setText("AT+CMGS=你好");
        QTest::keyClick(field(controls::kCustom), Qt::Key_Return);
        QCOMPARE(pty.receive(), std::string("AT+CMGS=\xc4\xe3\xba\xc3\r"));
        QVERIFY(dialog_->isVisible());
        pty.send("\xc4\xe3\xba\xc3\r\n");
        QTRY_COMPARE(lines(), QStringList({"你好"}));
    }

    // After the "not open" box the user presses Return again: still no end.
    void returnAfterAnErrorKeepsTheWindow() {
        click(controls::kClose);
        QTRY_VERIFY(!dialog_->Port().IsOpen());
        field(controls::kCustom)->setText("AT");
        QTest::keyClick(field(controls::kCustom), Qt::Key_Return);
        QTest::keyClick(field(controls::kCustom), Qt::Key_Return);
        QCOMPARE(messages_, QStringList({kPortNotOpen, kPortNotOpen}));
        QVERIFY(dialog_->isVisible());
    }

    void aboutBoxFromTheWindowMenu() {
        auto* about = dialog_->findChild<QAction*>(QString::number(controls::kAboutItem));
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
    // Writes the complete port map, so ports left out of the call are no longer mapped. Tests call
    // it while the dialog already exists, and rely on the new map being used at the next opening.
    void mapPorts(const std::vector<std::pair<int, std::string>>& ports) {
        std::string ini = "[Ports]\n";
        for (const auto& [number, device] : ports) ini += "COM" + std::to_string(number) + "=" + device + "\n";
        home_->write("Ports.ini", ini);
    }

    template <typename Widget>
    Widget* control(int id) {
        auto* widget = dialog_->findChild<Widget*>(QString::number(id));
        if (!widget) qFatal("no control %d", id);
        return widget;
    }
    QLineEdit* field(int id) { return control<QLineEdit>(id); }
    QListWidget* list() { return control<QListWidget>(controls::kAnswers); }
    void click(int id) { QTest::mouseClick(control<QPushButton>(id), Qt::LeftButton); }

    // Takes a copy of the rows as they are now. QTRY_COMPARE evaluates its arguments at every
    // attempt, so waiting tests get a new copy each time.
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

// Creates the QApplication that widgets need and runs the slots. The .moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TamsicDlgTest)
#include "TamsicDlgTest.moc"
