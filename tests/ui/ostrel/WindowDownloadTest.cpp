// The window driving real jobs against ostrel-sim: Start and Abort, the
// monitoring panel during a paced download, the start warnings, package
// prompts, AutoQuit and the per-port list of a several-port run.
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>
#include <csignal>
#include <sstream>

#include "core/ControlNumbers.h"
#include "core/Messages.h"
#include "jobs/cvDownloadThread.h"
#include "journal/Journal.h"
#include "package/archive/pack/QpfPack.h"
#include "tests/support/SimProcess.h"
#include "tests/ui/ostrel/WindowFixture.h"
#include "ui/PortJobList.h"

namespace ostrel::test {
namespace {

// Long enough at the paced line rate (about 11 KB/s) for several rate
// samples of the panel.
constexpr std::size_t kLongImage = 160 * 1024;

// Records the Start/Abort button's enabled state at each change, with the
// port's last result code at that moment.
class EnabledRecorder : public QObject {
public:
    // The recorder listens from here until its destructor removes the filter, so both the button
    // and the controller must outlive it.
    EnabledRecorder(QWidget& button, AppController& controller) : button_(button), controller_(controller) {
        button.installEventFilter(this);
    }
    ~EnabledRecorder() override { button_.removeEventFilter(this); }
    // In order of arrival: the button's new enabled state, then COM1's result code at that moment,
    // where -1 means that no result has been reported yet.
    std::vector<std::pair<bool, int>> changes;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt sends EnabledChange after the state has changed, so isEnabled() already gives the new
        // value here.
        if (event->type() == QEvent::EnabledChange)
            changes.emplace_back(button_.isEnabled(), controller_.LastErrorCode(1));
        // Returning false passes the event on to the button, so watching it doesn't alter how it
        // behaves.
        return false;
    }

private:
    QWidget& button_;
    AppController& controller_;
};

}  // namespace

// Qt Test calls init and cleanup around each test function and each data row, so every case gets
// its own home, directories and program. A test normally calls StartSim, which writes the port
// map, and then Open. It then clicks, or lets the command line start the job, and waits with the
// QTRY macros, which keep the event loop turning.
class WindowDownloadTest : public QObject {
    Q_OBJECT
private slots:
    // The home must be new for each case: several tests check that a result file such as Exit.trc
    // doesn't exist, or count journal rows, and leftovers would spoil both.
    void init() {
        home_ = std::make_unique<WindowHome>();
        files_ = std::make_unique<TempDir>("window-files");
        out_ = std::make_unique<TempDir>("window-out");
        files_->write("long.bin", std::string(kLongImage, '\x5A'));
    }
    // The order matters. The window goes first, as a job may still be talking to the simulator;
    // then the simulator, which writes into out_; the directories go last. Qt Test also calls this
    // after a failed check, and resetting a pointer that was never set does nothing.
    void cleanup() {
        program_.reset();
        sim_.reset();
        out_.reset();
        files_.reset();
        home_.reset();
    }

    void startAndAbortFromTheButton() {
        // The paced line keeps the job running long enough to be aborted midway: 163840 bytes at
        // about 11 KB/s would take around 15 seconds.
        StartSim(1, true);
        Open({"-PATH", files_->path().string(), "-BIN", "long.bin"});
        auto* button = Find<QPushButton>(program_->Window(), control::window::kStartAbort);
        button->click();
        QCOMPARE(button->text(), QString("Abort"));
        QVERIFY(!program_->Window()->Sheet().widget(0)->isEnabled());
        AppController& controller = program_->Controller();
        // Waiting for the first sent bytes makes the abort hit a running transfer rather than a
        // job that is still connecting.
        QTRY_VERIFY_WITH_TIMEOUT(FirstJobBytes() > 0, kWaitMs);

        // Installed after the start click, so that the first recorded change belongs to the abort.
        EnabledRecorder recorder(*button, controller);
        button->click();
        // Disabled at the click while the job still runs, enabled by the
        // job's reported end.
        QVERIFY(recorder.changes.size() >= 2);
        // The pair (false, -1) shows the button going grey before any result exists; (true, 1)
        // shows it coming back once the abort's code 1 is in place. The checks follow the click
        // without a wait, so click() has to return with the abort complete.
        QCOMPARE(recorder.changes.front(), std::make_pair(false, -1));
        QCOMPARE(recorder.changes.back(), std::make_pair(true, 1));
        QCOMPARE(button->text(), QString("Start"));
        QCOMPARE(Find<QLineEdit>(program_->Window(), control::window::kDetail)->text().toStdString(), MessageOf(1));
        QVERIFY(Outcome("failed"));
        QVERIFY(program_->Window()->Sheet().widget(0)->isEnabled());
        QCOMPARE(controller.Manager()->RunningCount(), 0u);
    }

    void monitoringFieldsDuringAPacedDownload() {
        StartSim(1, true);
        Open({"-PATH", files_->path().string(), "-BIN", "long.bin"});
        MainDialog* window = program_->Window();
        Find<QPushButton>(window, control::window::kStartAbort)->click();
        // Looks the field up and reads it anew at each call, which the waiting macros below need
        // in order to see it change.
        auto field = [window](int number) { return Find<QLineEdit>(window, number)->text(); };
        // The size is the 256K that StartSim gives the simulator. Only this field is waited for;
        // the RAM size and flash type are read at once, so they must be filled in by the time it
        // appears.
        QTRY_COMPARE_WITH_TIMEOUT(field(control::window::kFlashSize), QString("256 Ko"), kWaitMs);
        QCOMPARE(field(control::window::kRamSize), QString("1024 Ko"));
        QVERIFY(!field(control::window::kFlashType).isEmpty());
        // The paced line carries about 11 KB/s: inside the shown range.
        QTRY_VERIFY_WITH_TIMEOUT(
            field(control::window::kRate) != "0 Bytes/s" && !field(control::window::kRate).isEmpty(), kWaitMs);
        // The text has the form "11000 Bytes/s", and section keeps the part before the first
        // space, here "11000". Text that isn't a number becomes 0, which the lower bound then
        // rejects.
        const uint rate = field(control::window::kRate).section(' ', 0, 0).toUInt();
        QVERIFY2(rate >= 1152 && rate <= 115200, qPrintable(field(control::window::kRate)));
        QVERIFY(field(control::window::kElapsed).endsWith(" s"));
        QTRY_VERIFY_WITH_TIMEOUT(Find<QProgressBar>(window, control::window::kProgress)->value() > 0, kWaitMs);

        // The button's return to "Start" marks the end of the job, so the result fields are read
        // only after it.
        QTRY_COMPARE_WITH_TIMEOUT(Find<QPushButton>(window, control::window::kStartAbort)->text(), QString("Start"),
                                  kWaitMs);
        QCOMPARE(program_->Controller().LastErrorCode(1), 0);
        QCOMPARE(field(control::window::kDetail).toStdString(), MessageOf(0));
        QVERIFY(Outcome("passed") && !Outcome("failed"));
        // The end clears the rate and the progress bar, while the detail text and the pass mark
        // stay.
        QCOMPARE(field(control::window::kRate), QString());
        QCOMPARE(Find<QProgressBar>(window, control::window::kProgress)->value(), 0);
        // The mark stays until the next start.
        Find<QPushButton>(window, control::window::kStartAbort)->click();
        QVERIFY(!Outcome("passed"));
    }

    // -EraseAll makes the start ask first. No must leave the window as if Start had never been
    // clicked, and the next click must ask again.
    void startWarningAnsweredNoThenYes() {
        StartSim(1, false);
        Open({"-PATH", OSTREL_SAMPLE_DIR, "-BIN", "sample.qpb", "-EraseAll"});
        auto* button = Find<QPushButton>(program_->Window(), control::window::kStartAbort);
        QString question;
        // Returns a new object that the caller owns. It writes through the reference to question,
        // so question must outlive it.
        auto answer = [&question](QMessageBox::StandardButton choice) {
            return new ModalAnswer([&question, choice](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                question = box->text();
                box->button(choice)->click();
            });
        };
        // The answer has to be in place before the click: the message box is modal, and click()
        // returns only once it has been answered.
        std::unique_ptr<ModalAnswer> no(answer(QMessageBox::No));
        button->click();
        QVERIFY(no->Answered());
        QVERIFY(question.startsWith("WARNING !!!\nYou are about to erase the whole FLASH"));
        QCOMPARE(program_->Controller().Manager()->RunningCount(), 0u);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QString("Start"));
        QCOMPARE(program_->Controller().LastErrorCode(1), -1);  // never started

        std::unique_ptr<ModalAnswer> yes(answer(QMessageBox::Yes));
        button->click();
        QVERIFY(yes->Answered());
        // The wait accepts any result and the next line compares it, so a failing job shows its
        // real code instead of a bare timeout. Other tests wait in the same way.
        QTRY_VERIFY_WITH_TIMEOUT(program_->Controller().LastErrorCode(1) != -1, kWaitMs);
        QCOMPARE(program_->Controller().LastErrorCode(1), 0);
    }

    // A button of 0 stands for closing the dialog without clicking. The expected code is the job's
    // result: closing counts as an abort and gives the same 1 as the Abort button.
    void packagePromptAnsweredAndClosed_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("code");
        QTest::newRow("Yes goes on") << control::prompt::kYes << 0;
        QTest::newRow("closing aborts") << 0 << 1;
        QTest::newRow("Abort aborts") << control::prompt::kAbort << 1;
    }
    void packagePromptAnsweredAndClosed() {
        QFETCH(int, button);
        QFETCH(int, code);
        WritePromptPackage();
        StartSim(1, false);
        Open({"-PATH", files_->path().string(), "-BIN", "ask.qpk"});
        QString caption, question;
        // Unlike the start warning, this prompt comes from the running job, so it may appear after
        // click() has returned; the wait below gives it time. The callback uses the locals above
        // by reference, so they are declared before it.
        ModalAnswer prompt([&](QWidget* dialog) {
            caption = dialog->windowTitle();
            // Reading the "text" property works whatever widget class shows the question. A widget
            // without one would give an empty string and fail the comparison.
            question = Find<QWidget>(dialog, control::prompt::kQuestion)->property("text").toString();
            if (button == 0)
                dialog->close();
            else
                Find<QAbstractButton>(dialog, button)->click();
        });
        Find<QPushButton>(program_->Window(), control::window::kStartAbort)->click();
        QTRY_VERIFY_WITH_TIMEOUT(program_->Controller().LastErrorCode(1) != -1, kWaitMs);
        QVERIFY(prompt.Answered());
        QCOMPARE(caption, QString("Boolean value input"));
        QCOMPARE(question, QString("Go on?"));
        QCOMPARE(program_->Controller().LastErrorCode(1), code);
    }

    // A stop that arrives while the prompt waits (an automation "stop", the
    // shutdown) ends the job and closes the prompt.
    void stopWhilePromptWaits() {
        WritePromptPackage();
        StartSim(1, false);
        Open({"-PATH", files_->path().string(), "-BIN", "ask.qpk"});
        AppController& controller = program_->Controller();
        // The callback stops the job but leaves the dialog alone, so it is the stop that has to
        // close the prompt. The last check waits until no modal widget is left.
        ModalAnswer prompt([&controller](QWidget*) { controller.Manager()->Stop("COM1"); });
        Find<QPushButton>(program_->Window(), control::window::kStartAbort)->click();
        QTRY_VERIFY_WITH_TIMEOUT(prompt.Answered() && controller.LastErrorCode(1) != -1, kWaitMs);
        QCOMPARE(controller.LastErrorCode(1), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWaitMs);
    }

    void autoQuitEndsTheProgramAfterTheDownload() {
        StartSim(1, false);
        // Nothing is clicked: -AutoStart begins the download and -AutoQuit shuts the program down
        // after it. The controller belongs to program_, so its result can still be read after the
        // shutdown.
        Open({"-PATH", OSTREL_SAMPLE_DIR, "-BIN", "sample.qpb", "-AutoStart", "-AutoQuit"});
        QTRY_VERIFY_WITH_TIMEOUT(program_->Controller().HasShutDown(), kWaitMs);
        QCOMPARE(program_->Controller().LastErrorCode(1), 0);
        QVERIFY(std::filesystem::exists(home_->File("Ostrel.ini")));
    }

    // The starts are paced by a timer, not by sleeping: the second waits
    // while the window answers. Start and the pages stay disabled until the
    // run's last job ended; a start asked meanwhile counts for nothing.
    void aRunOnTwoPortsListsEachPortAndKeepsTheControlsUntilItsEnd() {
        StartSim(2, true);
        Open({"-PATH", files_->path().string(), "-BIN", "long.bin", "-C", "2"});
        AppController& controller = program_->Controller();
        MainDialog* window = program_->Window();
        // The run has begun inside Open, without a click. Just the first job is running so far,
        // yet the list already has a row for both ports.
        QCOMPARE(controller.Manager()->RunningCount(), 1u);
        auto* list = window->findChild<QTreeWidget*>("jobs");
        QVERIFY(list->isVisible());
        QCOMPARE(list->topLevelItemCount(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(controller.Manager()->RunningCount(), 2u, kWaitMs);
        auto* button = Find<QPushButton>(window, control::window::kStartAbort);
        QVERIFY(!button->isEnabled());
        QVERIFY(!window->Sheet().widget(0)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(FirstJobBytes() > 0, kWaitMs);
        QVERIFY(!Find<QLineEdit>(window, control::window::kStatus)->text().isEmpty());
        // With both jobs running, this call must neither start a third nor abort the two, so the
        // count stays 2.
        controller.StartOrAbort();
        QCOMPARE(controller.Manager()->RunningCount(), 2u);
        QVERIFY(!std::filesystem::exists(home_->File("Exit.trc")));

        // The button coming back marks the end of the whole run; the result files are read only
        // then, and Exit.trc did not exist while the jobs ran.
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWaitMs);
        // The 3 is not a single job's result code: both rows below show "Passed" with the message
        // of code 0.
        QCOMPARE(TempDir::read(home_->File("Exit.trc")), std::string("3"));
        QCOMPARE(TempDir::read(home_->File("Dwl.trc")), std::string("Exit Code: 3"));
        QVERIFY(window->Sheet().widget(0)->isEnabled());
        QVERIFY(list->isVisible());
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(list->topLevelItem(row)->text(0), QString("COM%1").arg(row + 1));
            QCOMPARE(list->topLevelItem(row)->text(1), QString("Passed"));
            QCOMPARE(list->topLevelItem(row)->text(4).toStdString(), MessageOf(0));
        }
    }

    // A package archive's tooltip carries the package's own summary.
    void packageTooltipCarriesItsSummary() {
        // This test needs no simulator, since nothing is downloaded; sim_ stays null.
        WritePromptPackage();
        Open({"-PATH", files_->path().string()});
        auto* list = Find<QListWidget>(program_->Window(), control::download::kBinaries);
        const auto items = list->findItems("ask.qpk", Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        // visualItemRect gives viewport coordinates, so the event is sent to the viewport and its
        // global position is mapped from there. Sending it directly avoids waiting for a real
        // mouse to hover.
        const QPoint at = list->visualItemRect(items.front()).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // The name "ask" comes from the control text in WritePromptPackage; the summary has to be
        // the tooltip's last line.
        QVERIFY2(QToolTip::text().endsWith("\nPackage \"ask\""), qPrintable(QToolTip::text()));
    }

    // The port map written while the window runs leads COM1 to the module
    // at the next start.
    void aPortMapEditedWhileTheWindowRunsIsUsedAtTheNextStart() {
        // The order is the reverse of the other tests: the window opens with a map that doesn't
        // lead to the simulator, and StartSim replaces the map afterwards. A job using the map as
        // it was at Open would not reach the module and could not end with 0.
        home_->MapPorts({"rfc2217://127.0.0.1:1"});
        Open({"-PATH", OSTREL_SAMPLE_DIR, "-BIN", "sample.qpb"});
        StartSim(1, false);
        Find<QPushButton>(program_->Window(), control::window::kStartAbort)->click();
        QTRY_VERIFY_WITH_TIMEOUT(program_->Controller().LastErrorCode(1) != -1, kWaitMs);
        QCOMPARE(program_->Controller().LastErrorCode(1), 0);
    }

    void aSignalEndsTheProgramAsExitDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("downloading");
        QTest::newRow("SIGTERM while idle") << SIGTERM << false;
        QTest::newRow("SIGTERM during a download") << SIGTERM << true;
        QTest::newRow("SIGINT while idle") << SIGINT << false;
        QTest::newRow("SIGHUP during a download") << SIGHUP << true;
    }
    // The whole program's run, as main runs it: the signal stops the job,
    // which reports its abort, the settings are saved and the status is 0.
    void aSignalEndsTheProgramAsExitDoes() {
        QFETCH(int, signal);
        QFETCH(bool, downloading);
        StartSim(1, true);
        // The arguments are built by hand because this test needs the program before it runs, to
        // call Run itself; the first entry takes the place of the program name.
        std::vector<std::string> args{"ostrel", "-NoBanner", "-COM", "COM1", "-PATH", files_->path().string(),
                                      "-BIN",   "long.bin"};
        if (downloading) args.push_back("-AutoStart");
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not change from here on. That is why
        // -AutoStart is added before.
        for (std::string& arg : args) argv.push_back(arg.data());
        CommandLineParser commandLine;
        commandLine.Parse(static_cast<int>(argv.size()), argv.data());
        program_ = std::make_unique<WindowProgram>(home_->Path(), commandLine);
        QTimer poll;
        // The timer fires inside Run's event loop, so the signal arrives while the program is
        // running. With no handler in place, the default action of these signals would end the
        // test process itself.
        connect(&poll, &QTimer::timeout, this, [&] {
            // In the download rows the signal waits until bytes have been sent, so that there is a
            // transfer to abort.
            if (downloading && FirstJobBytes() == 0) return;
            poll.stop();
            ::raise(signal);
        });
        poll.start(10);
        QCOMPARE(program_->Run(), 0);
        QVERIFY(program_->Controller().HasShutDown());
        // An aborted job leaves 1. While idle no job was ever started, so the code is still -1.
        QCOMPARE(program_->Controller().LastErrorCode(1), downloading ? 1 : -1);
        const std::string ini = TempDir::read(home_->File("Ostrel.ini"));
        QVERIFY2(ini.find("Bin File #0=long.bin\n") != std::string::npos, ini.c_str());
    }

    // "-Ports" on the window's command line runs exactly the listed ports;
    // the result files stay those of "-C" runs.
    void listedPortsRunFromTheCommandLine() {
        StartSim(3, false);
        Open({"-PATH", OSTREL_SAMPLE_DIR, "-BIN", "sample.qpb", "-Ports", "COM1,COM3"});
        auto* list = program_->Window()->findChild<QTreeWidget*>("jobs");
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible() && list->topLevelItemCount() == 2, kWaitMs);
        QCOMPARE(list->topLevelItem(0)->text(0), QString("COM1"));
        QCOMPARE(list->topLevelItem(1)->text(0), QString("COM3"));
        QTRY_VERIFY_WITH_TIMEOUT(program_->Controller().LastErrorCode(3) == 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(program_->Controller().LastErrorCode(1) == 0, kWaitMs);
        // The port between the two listed ones must not have run at all, so it still has no
        // result.
        QCOMPARE(program_->Controller().LastErrorCode(2), -1);
        QVERIFY(!std::filesystem::exists(home_->File("Exit.trc")));
        // The simulator is stopped before its command files are read. They count modules from 0:
        // COM2 is module1, which must have received nothing, and COM3 is module2.
        sim_->stop();
        QCOMPARE(TempDir::read(out_->file("module1.commands.txt")), std::string());
        QVERIFY(!TempDir::read(out_->file("module2.commands.txt")).empty());
    }

    // A station on a line without DSR: each flashed module's row shows
    // "Next module", and only its click lets the next module be flashed.
    void nextModuleLetsAStationWithoutDsrGoOn() {
        StartSim(1, false, {"--no-dsr", "--swap", "300"});
        Open({"-PATH", OSTREL_SAMPLE_DIR, "-BIN", "sample.qpb", "-NoWarnings", "-Station", "2"});
        // The button is looked up afresh each time, as it exists only while a row waits for the
        // operator.
        const auto next = [this] { return NextButton(); };
        QTRY_VERIFY_WITH_TIMEOUT(next() != nullptr, kWaitMs);
        // In module0-0 the first number is the port's module, counted from 0, and the second
        // counts the modules that took their turn on that port; module0-1 is the next one.
        QVERIFY(std::filesystem::exists(out_->file("module0-0.flash.bin")));
        // Without the operator's word the next module stays unflashed.
        QTest::qWait(1000);
        QVERIFY(!std::filesystem::exists(out_->file("module0-1.flash.bin")));
        next()->click();
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(out_->file("module0-1.flash.bin")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(next() != nullptr, kWaitMs);
        // The second and last module needs its click as well before the job ends.
        next()->click();
        QTRY_COMPARE_WITH_TIMEOUT(program_->Controller().Manager()->RunningCount(), 0u, kWaitMs);
        QCOMPARE(program_->Controller().LastErrorCode(1), 0);
        sim_->stop();
        QCOMPARE(TempDir::read(out_->file("module0-1.flash.bin")), TempDir::read(out_->file("module0-0.flash.bin")));
    }


    // The Station mode box turns Start into a station on the chosen port
    // that runs until Abort: the job waiting for its operator ends with its
    // result kept, and the window is ready for the next start. Exit ends a
    // station as well, its job journaled.
    void theStationBoxRunsUntilAbortOrExit() {
        StartSim(1, false, {"--no-dsr", "--swap", "300"});
        const std::string image = TempDir::read(std::string(OSTREL_SAMPLE_DIR) + "/sample.qpb");
        files_->write("fw.qpb", image);
        Open({"-PATH", files_->path().string(), "-BIN", "fw.qpb", "-NoWarnings"});
        // The file is present while the window opens and gone at the first click, which provokes
        // the refusal.
        std::filesystem::remove(files_->file("fw.qpb"));
        auto* stationMode = Find<QCheckBox>(program_->Window(), control::advanced::kStationMode);
        program_->Window()->Sheet().setCurrentWidget(stationMode->parentWidget());
        stationMode->setChecked(true);
        auto* start = Find<QPushButton>(program_->Window(), control::window::kStartAbort);
        // A refused start (the file is gone) leaves the station to the next
        // click, once the file is back.
        QString refusal;
        ModalAnswer box([&refusal](QWidget* dialog) {
            refusal = qobject_cast<QMessageBox*>(dialog)->text();
            qobject_cast<QMessageBox*>(dialog)->accept();
        });
        start->click();
        QVERIFY2(refusal.contains("fw.qpb"), qPrintable(refusal));
        QCOMPARE(start->text(), QString("Start"));
        QVERIFY(start->isEnabled());
        files_->write("fw.qpb", image);
        start->click();
        QCOMPARE(start->text(), QString("Abort"));
        // The button must stay enabled here, unlike in a several-port run, because Abort is the
        // way to end this station.
        QVERIFY(start->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(NextButton() != nullptr, kWaitMs);
        QCOMPARE(program_->Window()->findChild<QTreeWidget*>("jobs")->topLevelItem(0)->text(PortJobList::kStatus),
                 QString("Take the module out, then click Next module"));
        NextButton()->click();
        // Waiting for the second module's file first makes sure that the button found next belongs
        // to that module and isn't the one just clicked.
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(out_->file("module0-1.flash.bin")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(NextButton() != nullptr, kWaitMs);
        // The row follows the second module, the first one's result beside it.
        QTreeWidgetItem* portRow = program_->Window()->findChild<QTreeWidget*>("jobs")->topLevelItem(0);
        QCOMPARE(portRow->text(PortJobList::kStatus), QString("Take the module out, then click Next module"));
        QCOMPARE(portRow->text(PortJobList::kResult), QString::fromStdString(MessageOf(0)));

        // Aborting while the job waits for the operator gives 0, not the 1 of an abort during a
        // transfer, because the module was already flashed.
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(start->text() == "Start" && start->isEnabled(), kWaitMs);
        QCOMPARE(NextButton(), nullptr);
        QCOMPARE(program_->Controller().Manager()->RunningCount(), 0u);
        QCOMPARE(program_->Controller().LastErrorCode(1), 0);
        QVERIFY(program_->Window()->Sheet().widget(0)->isEnabled());

        // A second station on the same window flashes the third module. It is left waiting for its
        // operator, so that Exit has a live station to end.
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(out_->file("module0-2.flash.bin")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(NextButton() != nullptr, kWaitMs);
        Find<QPushButton>(program_->Window(), control::window::kExit)->click();
        // Checked without a wait, so the shutdown must be complete when the click on Exit returns.
        QVERIFY(program_->Controller().HasShutDown());
        sim_->stop();
        for (const char* module : {"module0-1.flash.bin", "module0-2.flash.bin"})
            QCOMPARE(TempDir::read(out_->file(module)), TempDir::read(out_->file("module0-0.flash.bin")));
        const std::vector<JournalRow> rows = Journal::OpenForReading(home_->File("journal.sqlite"))->Read();
        // One row for each flashed module, not for each start: two from the first station and one
        // from the second.
        QCOMPARE(rows.size(), std::size_t{3});
        for (const JournalRow& row : rows) {
            QCOMPARE(row.origin, std::string("station"));
            QCOMPARE(row.code, 0);
            // The window's jobs tell the journal what the module reported.
            QCOMPARE(row.flashId.value_or(0), std::int64_t{8978456});
        }
    }

private:
    // ask.qpk: a package that asks yes or no and fails on No.
    void WritePromptPackage() {
        // The script fails through die when the answer is below 1. QpfPack takes the output path
        // first and then the member as name=path. A failed check here returns from this helper
        // alone; the test function goes on, but is marked as failed.
        files_->write("control",
                      "corvane package[1.0] named \"ask\"\n{\n"
                      "integer go = promptBoolean(\"Go on?\");\n"
                      "if (go < 1) call die(\"refused\");\n}\n");
        std::ostringstream err;
        QVERIFY2(QpfPack({files_->file("ask.qpk"), "control=" + files_->file("control")}, err) == 0, err.str().c_str());
    }
    // Starts one simulated module per port and maps them in order, so url(0) becomes COM1 and
    // url(1) COM2. It needs out_ from init. Anything in "more" goes ahead of the --module options.
    void StartSim(std::size_t modules, bool paced, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"--personality", "boot-rom", "--after-reset", "boot-rom",
                                      "--family",      "8",        "--builtins",    OSTREL_BUILTINS,
                                      "--flash-size",  "256K",     "--output-dir",  out_->path().string()};
        if (paced) args.push_back("--line-rate");
        args.insert(args.end(), more.begin(), more.end());
        for (std::size_t i = 0; i < modules; ++i) args.push_back("--module");
        sim_ = std::make_unique<SimProcess>(args);
        std::vector<std::string> urls;
        for (std::size_t i = 0; i < modules; ++i) urls.push_back(sim_->url(i));
        home_->MapPorts(urls);
    }
    // Takes the arguments by value and puts the common ones in front, so each window opens on COM1
    // with the test's own options after them.
    void Open(std::vector<std::string> args) {
        args.insert(args.begin(), {"-NoBanner", "-COM", "COM1"});
        program_ = home_->Open(args);
    }
    // The pass or fail mark beside the detail line.
    bool Outcome(const char* name) const {
        // The marks are QAction children of the detail field, found by object name; a missing one
        // means that the outcome isn't shown.
        return Find<QLineEdit>(program_->Window(), control::window::kDetail)->findChild<QAction*>(name) != nullptr;
    }
    // Null while no row is waiting for the operator, which the tests use as a sign in itself.
    QPushButton* NextButton() const { return NextModuleButton(program_->Window()); }
    // Gives 0 both when no job runs and when the first one hasn't sent anything yet, so a value
    // above 0 proves a transfer under way.
    std::int64_t FirstJobBytes() const {
        const auto& jobs = program_->Controller().Manager()->Running();
        return jobs.empty() ? 0 : jobs.front()->BytesSent();
    }

    // Members are destroyed in reverse order, which gives the same sequence as cleanup: program,
    // simulator, then the directories.
    std::unique_ptr<WindowHome> home_;
    std::unique_ptr<TempDir> files_;
    std::unique_ptr<TempDir> out_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<WindowProgram> program_;
};

}  // namespace ostrel::test

// The Q_OBJECT class is defined in this source file rather than in a header, so its moc output has
// to be included below.
QTEST_MAIN(ostrel::test::WindowDownloadTest)
#include "WindowDownloadTest.moc"
