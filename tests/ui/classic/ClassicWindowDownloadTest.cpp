// ostrel-classic's window with its controller, in-process and offscreen,
// driving whole classic jobs against ostrel-sim (classic-rom) over RFC
// 2217: a start from the button with the panel's figures, the start checks'
// message box, a warning answered No, remote mode, and a remote client
// refused while a window download runs (on a private session bus).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <memory>

#include "classic/app/ClassicCommandLine.h"
#include "classic/ui/ClassicWindowProgram.h"
#include "core/ControlNumbers.h"
#include "journal/Journal.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/ui/WindowControls.h"
#include "ui/PortJobList.h"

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
        QTRY_VERIFY_WITH_TIMEOUT(
            Window()->findChild<QProgressBar*>(QString::number(control::window::kProgress))->value() > 0, kWaitMs);
        QVERIFY(!Field(control::window::kStatus).isEmpty());
        QCOMPARE(Field(control::window::kFlashSize), QString("4096 Ko"));
        QVERIFY(Field(control::window::kElapsed).endsWith(" s"));
        QVERIFY(Field(control::window::kRate).endsWith(" Bytes/s"));

        QTRY_VERIFY_WITH_TIMEOUT(Start()->text() == "Start" && Start()->isEnabled(), kWaitMs);
        QCOMPARE(Field(control::window::kStatus), QString("Process successful"));
        QCOMPARE(Field(control::window::kFlashSize), QString("4096 Ko"));
        QVERIFY(Field(control::window::kChecksum).startsWith("0x"));
        QCOMPARE(Field(control::window::kRate), QString());
        QVERIFY(Window()->Sheet().widget(0)->isEnabled());
        sim_->stop();
        const std::string flash = TempDir::read(outputs_->file("module0.flash.bin"));
        QCOMPARE(flash.substr(0, 64000), Pattern(64000));
    }

    // Ports.ini is read at the start, not only when the program started: the
    // map written while the window runs leads COM1 to the module.
    void aPortMapEditedWhileTheWindowRunsIsUsedAtTheNextStart() {
        files_->write("fw.bin", Pattern(4000));
        home_->write("Ports.ini", "[Ports]\nCOM1=rfc2217://127.0.0.1:1\n");
        Open({"-COM", "COM1", "-PATH", files_->path().string(), "-BIN", "fw.bin"});
        StartSim({});
        Start()->click();
        QTRY_VERIFY_WITH_TIMEOUT(Start()->text() == "Start" && Start()->isEnabled(), kWaitMs);
        QCOMPARE(Field(control::window::kStatus), QString("Process successful"));
    }

    void aSignalEndsTheProgramAsExitDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("when");
        QTest::newRow("SIGTERM while idle") << SIGTERM << "idle";
        QTest::newRow("SIGTERM during a download") << SIGTERM << "download";
        QTest::newRow("SIGTERM with a message box open") << SIGTERM << "box";
        QTest::newRow("SIGHUP while idle") << SIGHUP << "idle";
        QTest::newRow("SIGINT during a download") << SIGINT << "download";
    }
    // The whole program's run, as main runs it: the signal stops the job
    // (or closes the box first), the settings are saved and the status is 0.
    void aSignalEndsTheProgramAsExitDoes() {
        QFETCH(int, signal);
        QFETCH(QString, when);
        files_->write("fw.bin", Pattern(64000));
        StartSim({"--line-rate"});
        std::vector<std::string> args{"-NoBanner", "-COM", "COM1", "-PATH", files_->path().string(), "-BIN", "fw.bin"};
        if (when != "idle") args.push_back("-AutoStart");
        // The start at start-up stops with a message box.
        if (when == "box") std::filesystem::remove(home_->file("dwlcpu2.bin"));
        program_ = std::make_unique<ClassicWindowProgram>(home_->path().string(), ParseClassicCommandLine(args), false);
        const auto due = [&] {
            if (when == "box") return QApplication::activeModalWidget() != nullptr;
            return when == "idle" ||
                   (Window() &&
                    Window()->findChild<QProgressBar*>(QString::number(control::window::kProgress))->value() > 0);
        };
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!due()) return;
            poll.stop();
            ::raise(signal);
        });
        poll.start(10);
        QCOMPARE(program_->Run(), 0);
        QVERIFY(Program().Controller().HasShutDown());
        QVERIFY(!Program().Controller().WindowDownloadRunning());
        const std::string ini = TempDir::read(home_->file("Ostrel.ini"));
        QVERIFY2(ini.find("Bin File #0=fw.bin\n") != std::string::npos, ini.c_str());
    }

    void abortDuringTheBootPhase_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QString>("status");
        QTest::newRow("right after Start") << QStringList() << QString();
        QTest::newRow("boot frames unanswered") << QStringList{"--classic-fault", "mute@wake"} << "Booting CPU, try #";
        QTest::newRow("RAM downloader going out") << QStringList{"--line-rate"} << "Downloading the downloader";
    }
    // One click on Abort ends the job wherever the boot phase stands.
    void abortDuringTheBootPhase() {
        QFETCH(QStringList, sim);
        QFETCH(QString, status);
        files_->write("fw.bin", Pattern(64000));
        // A downloader long enough to be seen going out at 2400 bit/s.
        home_->write("dwlcpu1.bin", Pattern(4000));
        std::vector<std::string> options;
        for (const QString& option : sim) options.push_back(option.toStdString());
        StartSim(options);
        Open({"-COM", "COM1", "-PATH", files_->path().string(), "-BIN", "fw.bin"});
        Start()->click();
        QCOMPARE(Start()->text(), QString("Abort"));
        if (!status.isEmpty()) QTRY_VERIFY_WITH_TIMEOUT(Field(control::window::kStatus).startsWith(status), kWaitMs);
        Start()->click();
        QTRY_VERIFY_WITH_TIMEOUT(Start()->text() == "Start" && Start()->isEnabled(), kWaitMs);
        QCOMPARE(Field(control::window::kStatus), QString("Process aborted by user"));
        QVERIFY(!Program().Controller().WindowDownloadRunning());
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
            if (QAbstractButton* no = static_cast<QMessageBox*>(box)->button(QMessageBox::No))
                no->click();
            else
                box->close();
        });
        Start()->click();
        QVERIFY(answer->Answered());
        delete answer;
        QVERIFY2(text.startsWith("WARNING !!!\nYou are about to erase the whole FLASH\n"), qPrintable(text));
        QVERIFY(!Program().Controller().WindowDownloadRunning());
        QCOMPARE(Start()->text(), QString("Start"));
        QVERIFY(Start()->isEnabled());
        QCOMPARE(Field(control::window::kStatus), QString());
    }

    // The General page's boxes take effect when the window quits: the files
    // open with the classic program's own desktop file, and a box taken off
    // later removes its extension again.
    void quittingAppliesTheAssociations() {
        TempDir xdg("classic-window-xdg");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(xdg.file("data")));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(xdg.file("config")));
        const auto quitWith = [this](std::initializer_list<int> boxes) {
            Open({});
            for (int page = 0; page < Window()->Sheet().count(); ++page)
                if (Window()->Sheet().widget(page)->objectName() == QString::number(control::kGeneralPage))
                    Window()->Sheet().setCurrentIndex(page);
            for (int box : boxes) Find<QCheckBox>(Window(), box)->click();
            Find<QPushButton>(Window(), control::window::kExit)->click();
            QVERIFY(Program().Controller().HasShutDown());
            program_.reset();
        };
        quitWith({control::general::kBinAssociation, control::general::kQpbAssociation});  // bin, qpb
        const std::string desktop = TempDir::read(xdg.file("data/applications/ostrel-classic.desktop"));
        QVERIFY2(desktop.find("MimeType=application/x-ostrel-bin;application/x-ostrel-qpb;\n") != std::string::npos,
                 desktop.c_str());
        QVERIFY2(desktop.find(" -FullPathFile %f\n") != std::string::npos, desktop.c_str());
        QVERIFY(std::filesystem::exists(xdg.file("data/mime/packages/ostrel-classic-bin.xml")));
        std::string defaults = TempDir::read(xdg.file("config/mimeapps.list"));
        QVERIFY2(defaults.find("application/x-ostrel-bin=ostrel-classic.desktop") != std::string::npos,
                 defaults.c_str());
        QVERIFY(!std::filesystem::exists(xdg.file("data/applications/ostrel.desktop")));

        quitWith({control::general::kBinAssociation});  // bin off again
        QVERIFY(!std::filesystem::exists(xdg.file("data/mime/packages/ostrel-classic-bin.xml")));
        QVERIFY(std::filesystem::exists(xdg.file("data/mime/packages/ostrel-classic-qpb.xml")));
        defaults = TempDir::read(xdg.file("config/mimeapps.list"));
        QVERIFY2(defaults.find("x-ostrel-bin") == std::string::npos, defaults.c_str());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    void remoteModeCarriesTheCaptionAndTakesTheControlsUntilTheClientLeaves() {
        Open({});
        const QString caption = Window()->windowTitle();
        Program().Controller().EnterRemoteMode();
        QCOMPARE(Window()->windowTitle(), caption + " - A remote client is connected");
        QVERIFY(!Start()->isEnabled());
        QVERIFY(!Window()->Sheet().tabBar()->isEnabled());
        QCOMPARE(Window()->Sheet().currentWidget()->objectName(), QString::number(control::kRemotePage));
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
        sim_ = std::make_unique<SimProcess>(std::vector<std::string>{"--personality", "classic-rom", "--output-dir",
                                                                     outputs_->path().string(), "--line-rate",
                                                                     "--module", "--module"});
        home_->write("Ports.ini", "[Ports]\nCOM1=" + sim_->url(0) + "\nCOM2=" + sim_->url(1) + "\n");
        Open({"-PATH", files_->path().string(), "-BIN", "fw.bin", "-C", "2"});
        auto* list = Window()->findChild<QTreeWidget*>("jobs");
        QVERIFY(list->isVisible());
        QCOMPARE(list->topLevelItemCount(), 2);
        QVERIFY(!Start()->isEnabled());
        QVERIFY(!Window()->Sheet().widget(0)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(
            Window()->findChild<QProgressBar*>(QString::number(control::window::kProgress))->value() > 0, kWaitMs);
        QVERIFY(!Field(control::window::kStatus).isEmpty());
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

    // The Station mode box turns Start into a station on the chosen port: on
    // a line without DSR each flashed module waits for the port's "Next
    // module" button, and Abort or Exit ends the station with the job that
    // waits, keeping its result. Every module is journaled with its position.
    void theStationBoxRunsOneModuleAfterAnotherUntilAbortOrExit() {
        files_->write("fw.bin", Pattern(3000));
        StartSim({"--no-dsr", "--swap", "300"});
        Open({"-COM", "COM1", "-PATH", files_->path().string(), "-BIN", "fw.bin", "-Reset"});
        auto* stationMode = Find<QCheckBox>(Window(), control::advanced::kStationMode);
        Window()->Sheet().setCurrentWidget(stationMode->parentWidget());
        stationMode->setChecked(true);
        Start()->click();
        QCOMPARE(Start()->text(), QString("Abort"));
        QVERIFY(Start()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(NextButton() != nullptr, kWaitMs);
        QVERIFY(std::filesystem::exists(outputs_->file("module0-0.flash.bin")));
        QCOMPARE(Window()->findChild<QTreeWidget*>("jobs")->topLevelItem(0)->text(PortJobList::kStatus),
                 QString("Take the module out, then click Next module"));
        // Without the operator's word the next module stays unflashed.
        QTest::qWait(1000);
        QVERIFY(!std::filesystem::exists(outputs_->file("module0-1.flash.bin")));
        NextButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(outputs_->file("module0-1.flash.bin")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(NextButton() != nullptr, kWaitMs);
        // The row follows the second module, the first one's result beside it.
        QTreeWidgetItem* row = Window()->findChild<QTreeWidget*>("jobs")->topLevelItem(0);
        QCOMPARE(row->text(PortJobList::kStatus), QString("Take the module out, then click Next module"));
        QCOMPARE(row->text(PortJobList::kResult), QString("Process successful"));

        Start()->click();
        QTRY_VERIFY_WITH_TIMEOUT(Start()->text() == "Start" && Start()->isEnabled(), kWaitMs);
        QCOMPARE(NextButton(), nullptr);
        QVERIFY(!Program().Controller().SimultaneousMode());
        QVERIFY(Window()->Sheet().widget(0)->isEnabled());
        // A second station after the first one's Abort runs as the first;
        // Exit ends it, its waiting job journaled.
        Start()->click();
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(outputs_->file("module0-2.flash.bin")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(NextButton() != nullptr, kWaitMs);
        Find<QPushButton>(Window(), control::window::kExit)->click();
        QVERIFY(Program().Controller().HasShutDown());
        sim_->stop();
        for (const char* module : {"module0-0.flash.bin", "module0-1.flash.bin", "module0-2.flash.bin"})
            QCOMPARE(TempDir::read(outputs_->file(module)).substr(0, 3000), Pattern(3000));
        const std::vector<JournalRow> rows = Journal::OpenForReading(home_->file("journal.sqlite"))->Read();
        QCOMPARE(rows.size(), std::size_t{3});
        const std::int64_t indexes[] = {1, 2, 1};  // each station counts from 1
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].code, 0);
            QCOMPARE(rows[i].origin, std::string("station"));
            QCOMPARE(rows[i].stationIndex.value_or(0), indexes[i]);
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
        QTRY_VERIFY_WITH_TIMEOUT(
            Window()->findChild<QProgressBar*>(QString::number(control::window::kProgress))->value() > 0, kWaitMs);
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
    QPushButton* Start() {
        return Find<QPushButton>(Find<QWidget>(Window(), control::window::kMonitoring), control::window::kStartAbort);
    }
    QPushButton* NextButton() { return ostrel::test::NextModuleButton(Window()); }
    QString Field(int number) {
        return Find<QLineEdit>(Find<QWidget>(Window(), control::window::kMonitoring), number)->text();
    }

    std::unique_ptr<TempDir> home_;
    std::unique_ptr<TempDir> files_;
    std::unique_ptr<TempDir> outputs_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<ClassicWindowProgram> program_;
};

}  // namespace ostrel::classic::test

QTEST_MAIN(ostrel::classic::test::ClassicWindowDownloadTest)
#include "ClassicWindowDownloadTest.moc"
