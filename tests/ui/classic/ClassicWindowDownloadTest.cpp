// ostrel-classic's window with its controller, in-process and offscreen,
// driving whole classic jobs against ostrel-sim (classic-rom) over RFC
// 2217: a start from the button with the panel's figures, the start checks'
// message box, a warning answered No, remote mode, and a remote client
// refused while a window download runs (on a private session bus).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "classic/app/ClassicCommandLine.h"
#include "classic/ui/ClassicWindowProgram.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/ui/WindowControls.h"

namespace ostrel::classic::test {

using ostrel::test::Find;
using ostrel::test::ModalAnswer;
using ostrel::test::SimProcess;
using ostrel::test::TempDir;

// Generous: the machine may be loaded.
constexpr int kWaitMs = 120000;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + i * 13 + (i >> 9));
    return bytes;
}

class ClassicWindowDownloadTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        home_ = std::make_unique<TempDir>("classic-window-home");
        files_ = std::make_unique<TempDir>("classic-window-files");
        outputs_ = std::make_unique<TempDir>("classic-window-sim");
        // The RAM downloaders lie in the module directory.
        for (int type = 1; type <= 3; ++type)
            home_->write("dwlcpu" + std::to_string(type) + ".bin", "RAM downloader stand-in " + std::to_string(type));
        qputenv("OSTREL_HOME", QByteArray::fromStdString(home_->path().string()));
    }
    void cleanup() {
        program_.reset();
        sim_.reset();
        qunsetenv("OSTREL_HOME");
        outputs_.reset();
        files_.reset();
        home_.reset();
    }

    // The whole job from the Start button: Abort while it runs, the panel
    // follows it, and its end leaves the status, flash and checksum.
    void startFromTheButtonRunsAWholeJob() {
        files_->write("fw.bin", Pattern(64000));
        StartSim({"--line-rate"});
        Open({"-COM", "COM1", "-PATH", files_->path().string(), "-BIN", "fw.bin"});
        Start()->click();
        QCOMPARE(Start()->text(), QString("Abort"));
        QVERIFY(!Window()->Sheet().widget(0)->isEnabled());
        // While the binary goes out at the line's pace (several seconds),
        // the panel shows it.
        QTRY_VERIFY_WITH_TIMEOUT(Window()->findChild<QProgressBar*>("1064")->value() > 0, kWaitMs);
        QVERIFY(!Field(1092).isEmpty());
        QCOMPARE(Field(1095), QString("4096 Ko"));
        QVERIFY(Field(1091).endsWith(" s"));
        QVERIFY(Field(1093).endsWith(" Bytes/s"));

        QTRY_VERIFY_WITH_TIMEOUT(Start()->text() == "Start" && Start()->isEnabled(), kWaitMs);
        QCOMPARE(Field(1092), QString("Process successful"));
        QCOMPARE(Field(1095), QString("4096 Ko"));
        QVERIFY(Field(1096).startsWith("0x"));
        QCOMPARE(Field(1093), QString());
        QVERIFY(Window()->Sheet().widget(0)->isEnabled());
        sim_->stop();
        const std::string flash = TempDir::read(outputs_->file("module0.flash.bin"));
        QCOMPARE(flash.substr(0, 64000), Pattern(64000));
    }

    void aMissingRamDownloaderStopsEveryStart() {
        std::filesystem::remove(home_->file("dwlcpu2.bin"));
        files_->write("fw.bin", Pattern(100));
        Open({"-COM", "COM1", "-PATH", files_->path().string(), "-BIN", "fw.bin"});
        QString text;
        auto* answer = new ModalAnswer([&text](QWidget* box) {
            text = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->accept();
        });
        Start()->click();
        QVERIFY(answer->Answered());
        delete answer;
        QCOMPARE(text, QString("Fatal error : wrong path\ndwlcpu2.bin could not be found"));
        QCOMPARE(Start()->text(), QString("Start"));
        QVERIFY(Start()->isEnabled());
        QVERIFY(!Program().Controller().WindowDownloadRunning());
    }

    void aWarningAnsweredNoStartsNothing() {
        files_->write("fw.bin", Pattern(100));
        home_->write("Ostrel.ini", "[Download]\nRate=115200\n[Advanced]\nErase Whole FLASH=1\nCPU Type=1\n");
        Open({"-COM", "COM1", "-PATH", files_->path().string(), "-BIN", "fw.bin"});
        QString text;
        auto* answer = new ModalAnswer([&text](QWidget* box) {
            text = static_cast<QMessageBox*>(box)->text();
            if (QAbstractButton* no = static_cast<QMessageBox*>(box)->button(QMessageBox::No)) no->click();
            else box->close();
        });
        Start()->click();
        QVERIFY(answer->Answered());
        delete answer;
        QVERIFY2(text.startsWith("WARNING !!!\nYou are about to erase the whole FLASH\n"), qPrintable(text));
        QVERIFY(!Program().Controller().WindowDownloadRunning());
        QCOMPARE(Start()->text(), QString("Start"));
        QVERIFY(Start()->isEnabled());
        QCOMPARE(Field(1092), QString());
    }

    void remoteModeCarriesTheCaptionAndTakesTheControlsUntilTheClientLeaves() {
        Open({});
        const QString caption = Window()->windowTitle();
        Program().Controller().EnterRemoteMode();
        QCOMPARE(Window()->windowTitle(), caption + " - A remote client is connected");
        QVERIFY(!Start()->isEnabled());
        QVERIFY(!Window()->Sheet().tabBar()->isEnabled());
        QCOMPARE(Window()->Sheet().currentWidget()->objectName(), QString("147"));
        for (int page = 0; page < 3; ++page) QVERIFY(!Window()->Sheet().widget(page)->isEnabled());
        // The button is inert even if it were reached.
        Program().Controller().StartOrAbort();
        QVERIFY(!Program().Controller().WindowDownloadRunning());

        Program().Controller().LeaveRemoteMode();
        QCOMPARE(Window()->windowTitle(), caption);
        QVERIFY(Start()->isEnabled());
        QCOMPARE(Window()->Sheet().count(), 3);
        for (int page = 0; page < 3; ++page) QVERIFY(Window()->Sheet().widget(page)->isEnabled());
    }

    // A run on two ports: the controls stay disabled until its last job
    // ended, the list shows each port and its result, and the result files
    // are written once with both ports.
    void aRunOnTwoPortsListsEachPortAndKeepsTheControlsUntilItsEnd() {
        files_->write("fw.bin", Pattern(64000));
        sim_ = std::make_unique<SimProcess>(std::vector<std::string>{
            "--personality", "classic-rom", "--output-dir", outputs_->path().string(), "--line-rate", "--module",
            "--module"});
        home_->write("Ports.ini", "[Ports]\nCOM1=" + sim_->url(0) + "\nCOM2=" + sim_->url(1) + "\n");
        Open({"-PATH", files_->path().string(), "-BIN", "fw.bin", "-C", "2"});
        auto* list = Window()->findChild<QTreeWidget*>("jobs");
        QVERIFY(list->isVisible());
        QCOMPARE(list->topLevelItemCount(), 2);
        QVERIFY(!Start()->isEnabled());
        QVERIFY(!Window()->Sheet().widget(0)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(Window()->findChild<QProgressBar*>("1064")->value() > 0, kWaitMs);
        QVERIFY(!Field(1092).isEmpty());
        // The button is inert even if it were reached.
        Program().Controller().StartOrAbort();
        QVERIFY(!Program().Controller().WindowDownloadRunning());

        QTRY_VERIFY_WITH_TIMEOUT(Start()->isEnabled(), kWaitMs);
        QCOMPARE(TempDir::read(home_->file("Exit.trc")), std::string("3"));
        QCOMPARE(TempDir::read(home_->file("Dwl.trc")), std::string("Exit Code: 3"));
        QVERIFY(Window()->Sheet().widget(0)->isEnabled());
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(list->topLevelItem(row)->text(0), QString("COM%1").arg(row + 1));
            QCOMPARE(list->topLevelItem(row)->text(1), QString("Passed"));
            QCOMPARE(list->topLevelItem(row)->text(4), QString("Process successful"));
        }
    }

    // Run by its own ctest entry under dbus-run-session: the window's
    // service on the bus, a client on a connection of its own. Its calls are
    // asynchronous, so that the window's loop keeps serving while the test
    // waits for the answers.
    void aClientIsRefusedWhileAWindowDownloadRunsAndTakesTheWindowAfter() {
        if (!qEnvironmentVariableIsSet("OSTREL_TEST_PRIVATE_BUS")) QSKIP("needs a private session bus");
        // About 4 minutes on the line at 115200 bit/s: still running when
        // the first client comes, whatever the load.
        files_->write("fw.bin", Pattern(3000000));
        StartSim({"--line-rate"});
        Open({"-COM", "COM1", "-PATH", files_->path().string(), "-BIN", "fw.bin"}, true);
        const QString caption = Window()->windowTitle();
        const QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "classic-client");
        QVERIFY(client.isConnected());
        const auto call = [&client](const char* member) {
            return client.asyncCall(
                QDBusMessage::createMethodCall(DBusDdeService::BusName(), "/", "ostrel.Dde", member), kWaitMs);
        };

        Start()->click();
        QTRY_VERIFY_WITH_TIMEOUT(Window()->findChild<QProgressBar*>("1064")->value() > 0, kWaitMs);
        QDBusPendingReply<bool> refused = call("Connect");
        QTRY_VERIFY_WITH_TIMEOUT(refused.isFinished(), kWaitMs);
        QVERIFY2(refused.isValid(), qPrintable(refused.error().message()));
        QCOMPARE(refused.value(), false);
        QVERIFY(Program().Controller().WindowDownloadRunning());
        QCOMPARE(Window()->windowTitle(), caption);

        Start()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!Program().Controller().WindowDownloadRunning(), kWaitMs);
        QDBusPendingReply<bool> accepted = call("Connect");
        QTRY_VERIFY_WITH_TIMEOUT(accepted.isFinished(), kWaitMs);
        QVERIFY2(accepted.isValid(), qPrintable(accepted.error().message()));
        QCOMPARE(accepted.value(), true);
        QCOMPARE(Window()->windowTitle(), caption + " - A remote client is connected");
        QVERIFY(!Start()->isEnabled());

        QDBusPendingCall left = call("Disconnect");
        QTRY_VERIFY_WITH_TIMEOUT(left.isFinished(), kWaitMs);
        QCOMPARE(Window()->windowTitle(), caption);
        QVERIFY(Start()->isEnabled());
        QDBusConnection::disconnectFromBus("classic-client");
    }

private:
    void StartSim(std::vector<std::string> options) {
        options.insert(options.begin(), {"--personality", "classic-rom", "--output-dir", outputs_->path().string()});
        sim_ = std::make_unique<SimProcess>(options);
        home_->write("Ports.ini", "[Ports]\nCOM1=" + sim_->url() + "\n");
    }
    // The remote-control service only where the test has its own bus.
    void Open(std::vector<std::string> args, bool remoteControl = false) {
        args.push_back("-NoBanner");
        program_ = std::make_unique<ClassicWindowProgram>(home_->path().string(), ParseClassicCommandLine(args),
                                                          remoteControl);
        program_->Start();
        Window()->show();
    }
    ClassicWindowProgram& Program() { return *program_; }
    ClassicMainDialog* Window() { return program_->Window(); }
    QPushButton* Start() { return Find<QPushButton>(Find<QWidget>(Window(), 1088), 1026); }
    QString Field(int number) { return Find<QLineEdit>(Find<QWidget>(Window(), 1088), number)->text(); }

    std::unique_ptr<TempDir> home_;
    std::unique_ptr<TempDir> files_;
    std::unique_ptr<TempDir> outputs_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<ClassicWindowProgram> program_;
};

}  // namespace ostrel::classic::test

QTEST_MAIN(ostrel::classic::test::ClassicWindowDownloadTest)
#include "ClassicWindowDownloadTest.moc"
