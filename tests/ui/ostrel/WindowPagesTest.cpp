// The main window and its pages without a module: controls, the rules of
// the pages, the monitoring figures, About, help, the splash and the
// notification area.
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSplashScreen>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QtTest>

#include "core/ControlNumbers.h"
#include "core/Messages.h"
#include "jobs/Vigil.h"
#include "link/boot/BootSequence.h"
#include "link/cpu/CpuFamilies.h"
#include "tests/support/ChildProcess.h"
#include "tests/ui/ostrel/WindowFixture.h"
#include "ui/HelpPages.h"
#include "ui/NotificationIcon.h"
#include "ui/PanelTexts.h"
#include "ui/PortJobList.h"
#include "ui/RateMeter.h"

namespace ostrel::test {
namespace {

// Accepts every message box, keeping its text.
class MessageBoxes : public QObject {
public:
    // Polls from a timer because a message box blocks its caller in a nested event loop: timers
    // keep firing in that loop, so the box is answered from inside and the blocked call returns.
    // The object must therefore exist before the call that opens the box.
    MessageBoxes() {
        timer_.callOnTimeout([this] {
            // With no modal widget, or one that is not a message box, the cast gives null and the
            // tick does nothing; other dialogs stay open.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The text is taken while the box is still open. accept() then hides it, so the
                // next tick does not find it again and one box adds one text.
                texts << box->text();
                box->accept();
            }
        });
        timer_.start(20);
    }
    // In the order shown. Tests compare the size as well as the text, so a message shown twice
    // fails as much as a missing one.
    QStringList texts;

private:
    QTimer timer_;
};

// The trace tool's stand-in: attached to COM1 until told otherwise.
struct VigilCalls {
    int disconnects = 0;
    int connects = 0;
    bool connected = true;
};

class VigilStandIn : public VigilTool {
public:
    explicit VigilStandIn(VigilCalls& calls) : calls_(calls) {}
    // The same port that the automatic start downloads on, so that the tool and the job want the
    // same one.
    std::string port() override { return "COM1"; }
    bool connected() override { return calls_.connected; }
    void disconnect() override {
        // Counts every call, even one made while already disconnected; an expected count of 1 thus
        // also rules out a second, needless call.
        ++calls_.disconnects;
        calls_.connected = false;
    }
    void connect() override {
        ++calls_.connects;
        calls_.connected = true;
    }

private:
    VigilCalls& calls_;
};

// An automation server whose bus name another process holds.
class TakenServer : public AutomationServer {
public:
    // The life-cycle calls succeed without doing anything; the failure shows only through
    // ServingFailure().
    void Register() override {}
    void Unregister() override {}
    void StartServing() override {}
    void StopServing() override {}
    // This text reappears at the end of the message box that the test of the missing bus name
    // expects, so the two must change together.
    std::string ServingFailure() const override { return "the bus name ostrel.application is taken"; }
};

// The first model row whose boot ROM takes a fixed list of rates.
int RowWithFixedRates() {
    // Searches the model table instead of naming a row, so a reordered table does not break the
    // test. An empty rate list means the model does not qualify; the row found is written as the
    // CPU Type setting.
    for (std::size_t row = 0; row < kCpuModels.size(); ++row)
        if (!BootRomRates(kCpuModels[row].family).empty()) return static_cast<int>(row);
    return -1;
}

}  // namespace

// Qt Test runs the private slots in order of declaration, with init() and cleanup() around each
// test and each data row; a slot ending in _data supplies the rows for the slot of the same name.
// Helpers are declared under plain private so that they are not run as tests.
class WindowPagesTest : public QObject {
    Q_OBJECT
public slots:
    // Help pages open here instead of in a browser.
    void OpenUrl(const QUrl& url) { opened_ << url.fileName(); }

private slots:
    void init() {
        // The probe is shared by the whole process and one test replaces it. Setting it here keeps
        // that change from reaching later tests and makes the result independent of the desktop
        // the tests run on.
        NotificationAreaProbe() = [] { return true; };
        home_ = std::make_unique<WindowHome>();
        files_ = std::make_unique<TempDir>("window-files");
        // Six of these nine names are listed as binaries: a.bin, b.bin, p.qpb, q.qpb, k.qpk and
        // C.BIN. Tests compare the list's count with 6, so another file of those kinds changes
        // them. The content matters too: "data" is no valid package, which the refused start with
        // k.qpk relies on.
        for (const char* name : {"a.bin", "b.bin", "p.qpb", "q.qpb", "k.qpk", "x.e2p", "y.cus", "note.txt", "C.BIN"})
            files_->write(name, "data");
    }
    void cleanup() {
        // The program goes first, while the directories it works on still exist. Deleting home_
        // last also takes OSTREL_HOME out of the environment.
        program_.reset();
        files_.reset();
        home_.reset();
    }

    // Each row is the first sample of a new meter, so the figure is bytes divided by elapsed time:
    // 30000 bytes in 3 s give 10000.
    void rateIsZeroOutsideTheLineRange_data() {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<uint>("shown");
        // 115200 nominal: between 1152 and 115200 bytes/s is shown.
        QTest::newRow("first sample after 2500 ms") << qint64(3000) << qint64(30000) << 10000u;
        // 30000 bytes in 2.5 s would be 12000 bytes/s, well within the range, so the zero comes
        // from the time alone: exactly 2500 ms is still too early.
        QTest::newRow("no sample before 2500 ms") << qint64(2500) << qint64(30000) << 0u;
        // 400000 bytes in 3 s are about 133333 bytes/s, more than 115200.
        QTest::newRow("above the nominal rate") << qint64(3000) << qint64(400000) << 0u;
        // 3000 bytes in 3 s are 1000 bytes/s, just short of the lower bound of 1152.
        QTest::newRow("below a hundredth") << qint64(3000) << qint64(3000) << 0u;
        // 3456 / 3 = 1152: the lower bound itself is still shown.
        QTest::newRow("at a hundredth") << qint64(3000) << qint64(3456) << 1152u;
        QTest::newRow("nothing sent") << qint64(3000) << qint64(0) << 0u;
    }
    void rateIsZeroOutsideTheLineRange() {
        QFETCH(qint64, elapsedMs);
        QFETCH(qint64, bytes);
        QFETCH(uint, shown);
        RateMeter meter(115200);
        QCOMPARE(meter.Sample(elapsedMs, bytes), shown);
    }

    void rateKeepsItsSampleBetweenPeriods() {
        RateMeter meter(115200);
        // This sample becomes the base of the next one: 3000 ms and 30000 bytes.
        QCOMPARE(meter.Sample(3000, 30000), 10000u);
        // A new sample here would show 60000 bytes/s, which is within the range and so would be
        // noticed. The call must not move the base either, or the next line would see no bytes
        // sent since.
        QCOMPARE(meter.Sample(4000, 90000), 10000u);  // no new sample before 5500 ms
        QCOMPARE(meter.Sample(6000, 90000), 20000u);  // (90000 - 30000) / 3 s
    }

    // The boot sends nothing: the first sample starts with the first byte.
    void rateStartsWithTheFirstByte() {
        RateMeter meter(115200);
        QCOMPARE(meter.Sample(1000, 0), 0u);
        // The last call without bytes sets the starting point, here 2000 ms. Counted from 0, the
        // final check would give 30000 bytes in 5 s, or 6000 bytes/s, instead of 10000.
        QCOMPARE(meter.Sample(2000, 0), 0u);
        QCOMPARE(meter.Sample(3000, 5000), 0u);       // one second of data: no sample yet
        QCOMPARE(meter.Sample(5000, 30000), 10000u);  // 30000 bytes in the 3 s since 2000 ms
    }

    // A size of 0 means unknown and gives an empty text, while a rate of 0 is a figure like others
    // and is shown. Divisions drop the remainder: 1023 bytes give 0 Ko and 12999 ms give 12 s.
    void sizesAreKibibytesAndEmptyWhenUnknown() {
        QCOMPARE(SizeText(0), QString());
        QCOMPARE(SizeText(262144), QString("256 Ko"));
        QCOMPARE(SizeText(1023), QString("0 Ko"));
        QCOMPARE(ElapsedText(12999), QString("12 s"));
        QCOMPARE(RateText(0), QString("0 Bytes/s"));
    }

    void mainWindowShowsItsControls() {
        Open({});
        MainDialog* window = program_->Window();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Ostrel V. ") + OSTREL_VERSION);
        QCOMPARE(Find<QPushButton>(window, control::window::kStartAbort)->text(), QString("Start"));
        QCOMPARE(Find<QWidget>(window, control::window::kMonitoring)->property("title").toString(),
                 QString("Monitoring"));
        // The control number is the widget's object name. Only direct children of the window are
        // searched, so a control with the same number inside a page cannot be taken for the
        // window's button.
        for (auto [number, text] : {std::pair{control::window::kHelp, "&Help"},
                                    {control::window::kHide, "H&ide"},
                                    {control::window::kExit, "E&xit"}})
            QCOMPARE(window->findChild<QPushButton*>(QString::number(number), Qt::FindDirectChildrenOnly)->text(),
                     QString(text));
        for (int number :
             {control::window::kElapsed, control::window::kRate, control::window::kRamSize, control::window::kFlashSize,
              control::window::kFlashType, control::window::kStatus, control::window::kDetail})
            QVERIFY(Find<QLineEdit>(window, number)->isReadOnly());
        QTabWidget& sheet = window->Sheet();
        QCOMPARE(sheet.count(), 3);
        QCOMPARE(sheet.tabText(0), QString("Download"));
        QCOMPARE(sheet.tabText(1), QString("General"));
        QCOMPARE(sheet.tabText(2), QString("Advanced"));
        // Checking the count together with the last row catches a model added or removed anywhere.
        // The CPU Type setting holds a row number, so the order of this list matters to stored
        // settings.
        QCOMPARE(Find<QComboBox>(sheet.widget(0), control::download::kCpuType)->count(), 17);
        QCOMPARE(Find<QComboBox>(sheet.widget(0), control::download::kCpuType)->itemText(16), QString("Quince"));
    }

    void aboutShowsNameVersionAndBuildDate() {
        Open({});
        QString version, date;
        // The answer is set up before the action is triggered, since trigger() returns only once
        // the dialog has closed. The handler copies the texts out and closes the dialog; without
        // the close the test would hang in the dialog's loop.
        auto* answer = new ModalAnswer([&](QWidget* about) {
            version = Find<QLineEdit>(about, control::about::kVersion)->text();
            date = Find<QLineEdit>(about, control::about::kBuildDate)->text();
            about->close();
        });
        auto* action = program_->Window()->findChild<QAction*>("about");
        QCOMPARE(action->text(), QString("&About Ostrel ..."));
        action->trigger();
        QVERIFY(answer->Answered());
        QCOMPARE(version, QString("Ostrel Version ") + OSTREL_VERSION);
        // The date changes with the build, so only its presence can be checked.
        QVERIFY(!date.isEmpty());
        delete answer;
    }

    // "place" is the offset that ChoosePlace() adds to the FLASH radio button, with 0 keeping the
    // default. "clicks" are made in order, "binaries" is what stays selected, and "othersKept"
    // tells whether the EEPROM and customization files selected beforehand survive.
    void binaryListSelectionRules_data() {
        QTest::addColumn<int>("place");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("binaries");
        QTest::addColumn<bool>("othersKept");
        QTest::newRow("one bin") << 0 << QStringList{"a.bin"} << QStringList{"a.bin"} << true;
        // The second click replaces the first: a.bin is selected, then b.bin takes its place.
        QTest::newRow("a bin goes alone") << 0 << QStringList{"a.bin", "b.bin"} << QStringList{"b.bin"} << true;
        QTest::newRow("a qpb drops the bin") << 0 << QStringList{"a.bin", "p.qpb"} << QStringList{"p.qpb"} << true;
        QTest::newRow("qpb files go together")
            << 0 << QStringList{"p.qpb", "q.qpb"} << QStringList{"p.qpb", "q.qpb"} << true;
        QTest::newRow("a bin drops the qpb") << 0 << QStringList{"p.qpb", "a.bin"} << QStringList{"a.bin"} << true;
        // Here the other lists change too: x.e2p and y.cus lose their selection along with p.qpb.
        QTest::newRow("a qpk goes alone and clears the others")
            << 0 << QStringList{"p.qpb", "k.qpk"} << QStringList{"k.qpk"} << false;
        QTest::newRow("clicking again deselects") << 0 << QStringList{"a.bin", "a.bin"} << QStringList{} << true;
        // C.BIN has to count as a bin for p.qpb to drop it; if case mattered, the rule for bins
        // would not apply to it.
        QTest::newRow("upper-case extension") << 0 << QStringList{"C.BIN", "p.qpb"} << QStringList{"p.qpb"} << true;
        QTest::newRow("RAM refuses a qpb") << 2 << QStringList{"p.qpb"} << QStringList{} << true;
        // Nothing stays selected in the binary list, yet the click still clears the EEPROM and
        // customization files, unlike the refused qpb above.
        QTest::newRow("RAM refuses a qpk") << 1 << QStringList{"k.qpk"} << QStringList{} << false;
        QTest::newRow("RAM takes a bin") << 2 << QStringList{"a.bin"} << QStringList{"a.bin"} << true;
    }
    // CheckSelectionRules() reads the current data row itself, so the mouse and the keyboard test
    // differ only in the function passed to it.
    void binaryListSelectionRules() { CheckSelectionRules(ClickItem); }

    // Space on the current entry follows the same rules as a click.
    void keyboardSelectionFollowsTheSameRules_data() { binaryListSelectionRules_data(); }
    void keyboardSelectionFollowsTheSameRules() {
        CheckSelectionRules([](QListWidget* list, const QString& name) {
            const QModelIndex index = list->indexFromItem(list->findItems(name, Qt::MatchExactly).front());
            list->setFocus();
            // NoUpdate moves the current entry without touching the selection, so a change of
            // selection can come only from the Space key.
            list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            QTest::keyClick(list, Qt::Key_Space);
        });
    }

    // Every refusal before the start leaves Start and the pages usable,
    // with its message shown once, also on the second try.
    void aRefusedStartLeavesTheWindowUsable_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("message");
        // A placeholder is needed because Qt Test calls the _data function before init() has
        // created the folder; the test puts the real path in its place.
        const QString dir = "FILES";  // the test's folder of files
        // The rate 12345 is refused only for a model whose boot ROM has a fixed list, so that row
        // selects such a model first.
        const QString fixedRates = "[Download]\nCPU Type=" + QString::number(RowWithFixedRates()) + "\n";
        QTest::newRow("empty binary") << QStringList{"-PATH", dir, "-BIN", "empty.bin"} << ""
                                      << "empty.bin is empty";
        QTest::newRow("no rate") << QStringList{"-PATH", dir, "-BIN", "a.bin"} << "[Download]\nRate=\n"
                                 << "The rate setting is empty";
        QTest::newRow("rate the ROM does not take") << QStringList{"-PATH", dir, "-BIN", "a.bin", "-r", "12345"}
                                                    << fixedRates << "The rate 12345 is not one the boot ROM";
        QTest::newRow("package that does not parse") << QStringList{"-PATH", dir, "-BIN", "k.qpk"} << ""
                                                     << "k.qpk";
        QTest::newRow("file gone since it was listed") << QStringList{"-PATH", dir, "-BIN", "doomed.bin"} << ""
                                                       << "Cannot open file";
    }
    void aRefusedStartLeavesTheWindowUsable() {
        QFETCH(QStringList, args);
        QFETCH(QString, settings);
        QFETCH(QString, message);
        // Added after init() and for this test alone, so the count of six binaries in other tests
        // stays right.
        files_->write("empty.bin", "");
        files_->write("doomed.bin", "data");
        // Written before Open(), because the program reads its settings when it starts.
        if (!settings.isEmpty()) home_->Write("Ostrel.ini", settings.toStdString());
        std::vector<std::string> options;
        for (const QString& arg : args) options.push_back(arg == "FILES" ? files_->path().string() : arg.toStdString());
        Open(options);
        // Removed only after the start: the file must exist while the folder is listed and -BIN
        // selects it, and be gone when Start tries to read it.
        std::filesystem::remove(files_->file("doomed.bin"));
        auto* button = Find<QPushButton>(program_->Window(), control::window::kStartAbort);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // A new collector for each attempt starts with no texts, so the second try has to show
            // its own message to pass.
            MessageBoxes boxes;
            // click() returns only after the box has been answered, so the checks below need no
            // waiting.
            button->click();
            QCOMPARE(boxes.texts.size(), 1);
            QVERIFY2(boxes.texts.front().contains(message), qPrintable(boxes.texts.front()));
            QVERIFY(button->isEnabled());
            QCOMPARE(button->text(), QString("Start"));
            QVERIFY(program_->Window()->Sheet().widget(0)->isEnabled());
            // A refusal must leave no job behind: one still counted as running would mean the
            // start got halfway.
            QCOMPARE(program_->Controller().Manager()->RunningCount(), 0u);
        }
    }

    // A package archive opened from the desktop is the job's binary.
    void aPackageOpenedFromTheDesktopIsSelected() {
        Open({"-FullPathFile", files_->file("k.qpk")});
        // The option receives a full path, but the setting keeps the bare file name, which is also
        // how the list shows it.
        QCOMPARE(program_->Controller().Settings().binFiles, std::vector<std::string>{"k.qpk"});
        QCOMPARE(SelectedNames(Find<QListWidget>(program_->Window(), control::download::kBinaries)),
                 QStringList{"k.qpk"});
    }

    // The automatic start waits until the splash has closed.
    void autoStartBeginsAfterTheSplash() {
        // The test needs the job to begin, not to succeed; a port where nothing answers is enough.
        home_->MapPorts({"rfc2217://127.0.0.1:1"});
        // Started through the fixture directly, because the Open() of this class adds -NoBanner
        // and there would be no splash to wait for.
        program_ = home_->Open({"-PATH", files_->path().string(), "-BIN", "a.bin", "-COM", "COM1", "-AutoStart"});
        QVERIFY(FindSplash());
        AppController& controller = program_->Controller();
        QCOMPARE(controller.Manager()->RunningCount(), 0u);
        // -1 stands for no result yet, so together with the running count it proves that nothing
        // has started behind the splash.
        QCOMPARE(controller.LastErrorCode(1), -1);
        QTRY_VERIFY_WITH_TIMEOUT(!FindSplash(), kWaitMs);
        // Either sign will do: a job that fails quickly may start and end between two polls, and
        // then only its error code remains.
        QTRY_VERIFY_WITH_TIMEOUT(controller.Manager()->RunningCount() > 0 || controller.LastErrorCode(1) != -1,
                                 kWaitMs);
    }

    // "Vigil awareness" holds for the automatic start too: the tool lets
    // the port go for the download and takes it again after.
    void autoStartLetsTheTraceToolGoAndTakesItBack() {
        const TempDir tool("vigil");
        // VigilRunning() needs a live process. A copy of sleep serves as one, and its 600 s
        // outlast the waits of this test, which are 60 s at most.
        std::filesystem::copy_file("/bin/sleep", tool.file("tobrin"));
        std::filesystem::permissions(tool.file("tobrin"), std::filesystem::perms::owner_all);
        ChildProcess running({tool.file("tobrin"), "600"});
        home_->MapPorts({"rfc2217://127.0.0.1:1"});
        home_->Write("Ostrel.ini", "[General]\nVigil awareness=1\n");
        VigilCalls calls;
        // Waits until the process can be seen before the program opens: with -NoBanner the
        // automatic start happens inside Open(), too early for a process that is still coming up.
        QTRY_VERIFY(VigilRunning());
        MessageBoxes boxes;
        const auto standIn = [&calls] { return std::make_unique<VigilStandIn>(calls); };
        // The connector is installed through the callback that runs before Start(); set after
        // Open() returned, it would miss the automatic start.
        program_ = home_->Open({"-NoBanner", "-r", "115200", "-PATH", files_->path().string(), "-BIN", "a.bin", "-COM",
                                "COM1", "-AutoStart"},
                               [&standIn](WindowProgram& program) { program.SetVigilConnector(standIn); });
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join("\n")));
        // Checked without waiting: the port must have been released by the time Open() returns,
        // before the download needs it.
        QCOMPARE(calls.disconnects, 1);
        // The result is awaited first, since the tool gets the port back only when the download
        // has ended, successfully or not.
        QTRY_VERIFY_WITH_TIMEOUT(program_->Controller().LastErrorCode(1) != -1, kWaitMs);
        QCOMPARE(calls.connects, 1);
    }

    // An automation server that cannot take its bus name says why and ends.
    void anAutomationServerWithoutItsBusNameEnds() {
        TakenServer server;
        MessageBoxes boxes;
        // The box opens during the start, so the collector above has to be in place already;
        // otherwise Open() would not return.
        program_ = home_->Open({"-NoBanner", "-Embedding"}, {}, &server);
        QCOMPARE(boxes.texts,
                 QStringList{"The automation server cannot serve: the bus name ostrel.application is taken"});
        QVERIFY(program_->Controller().HasShutDown());
        // The program has already shut down, so Run() returns at once, with 1 as the exit code
        // that reports the failure.
        QCOMPARE(program_->Run(), 1);
    }

    // The status and the flash type are shown whole; the file lists carry
    // their headings.
    void longTextsShowWholeAndTheListsAreLabelled() {
        Open({});
        MainDialog* window = program_->Window();
        auto* status = Find<QLineEdit>(window, control::window::kStatus);
        const QString text = "Commiting the changes in flash memory";
        // The width is measured with the field's own font, so the check holds for whatever font
        // the machine uses; the 8 pixels are room beyond the text.
        QVERIFY(status->width() > status->fontMetrics().horizontalAdvance(text) + 8);
        QStringList headings;
        // Groups without a list are skipped, so the headings compared are those of the file lists
        // alone, in the order they are found.
        for (auto* group : window->Sheet().widget(0)->findChildren<QGroupBox*>())
            if (group->findChild<QListWidget*>()) headings << group->title();
        QCOMPARE(headings, (QStringList{"Binaries", "EEPROM parameter files", "Customization files"}));
    }

private:
    // The shared body of the mouse and keyboard tests; `select` is the way an entry is chosen.
    // QFETCH works in a helper because it reads the data row that Qt Test is currently running.
    void CheckSelectionRules(const std::function<void(QListWidget*, const QString&)>& select) {
        QFETCH(int, place);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, binaries);
        QFETCH(bool, othersKept);
        // x.e2p is selected by the command line and y.cus by a click below, both before the clicks
        // under test, so that their loss or survival can be seen.
        Open({"-PATH", files_->path().string(), "-e", "x.e2p"});
        // Chosen before any binary, because switching to RAM drops packages by itself and would
        // hide whether the click was refused.
        if (place != 0) ChoosePlace(place);
        QWidget* page = program_->Window()->Sheet().widget(0);
        auto* list = Find<QListWidget>(page, control::download::kBinaries);
        QCOMPARE(list->count(), 6);  // the .txt file is not listed
        ClickItem(Find<QListWidget>(page, control::download::kCustomizations), "y.cus");
        for (const QString& name : clicks) select(list, name);
        QCOMPARE(SelectedNames(list), binaries);
        const QStringList eeproms = othersKept ? QStringList{"x.e2p"} : QStringList{};
        const QStringList customizations = othersKept ? QStringList{"y.cus"} : QStringList{};
        QCOMPARE(SelectedNames(Find<QListWidget>(page, control::download::kEeproms)), eeproms);
        QCOMPARE(SelectedNames(Find<QListWidget>(page, control::download::kCustomizations)), customizations);
    }

private slots:

    void choosingRamDropsTheBinaryPackages() {
        Open({"-PATH", files_->path().string(), "-BIN", "p.qpb"});
        // A reference to the live settings, so the later check sees what choosing the place has
        // changed.
        AppSettings& settings = program_->Controller().Settings();
        QCOMPARE(settings.binFiles, std::vector<std::string>{"p.qpb"});
        ChoosePlace(2);
        // The stored setting and the visible selection are checked separately: a name left in
        // either would make the page and the job disagree.
        QVERIFY(settings.binFiles.empty());
        QVERIFY(SelectedNames(Find<QListWidget>(program_->Window()->Sheet().widget(0), control::download::kBinaries))
                    .isEmpty());
    }

    void advancedPageEnabling_data() {
        QTest::addColumn<QString>("ini");
        // Enabled, in this order: FLASH, External RAM, Internal RAM, start
        // address, erase whole flash, terminal data, verify, whole flash, upload
        // directory, its "...", file name, upload start, upload size, the
        // Download page's binary list.
        QTest::addColumn<QString>("enabled");
        // Read by position: seven download controls on, six upload controls off, and the binary
        // list on.
        QTest::newRow("download into flash") << ""
                                             << "11111110000001";
        // Only the fourth digit differs from flash: the start address is off.
        QTest::newRow("download into RAM") << "Download Place=2"
                                           << "11101110000001";
        // FLASH itself goes off as well as the start address, while both RAM places stay
        // available.
        QTest::newRow("restricted to internal RAM") << "Restrict Download Place=1"
                                                    << "01101110000001";
        // The download controls and the binary list go off. The upload needs its directory, the
        // "..." button and the file name, but start and size stay off because the whole flash is
        // read.
        QTest::newRow("whole-flash upload") << "Upload=1\nUpload Whole=1"
                                            << "00000001111000";
        // Same as above except for the digits of upload start and upload size, which are now
        // needed.
        QTest::newRow("range upload") << "Upload=1\nUpload Whole=0"
                                      << "00000001111110";
    }
    void advancedPageEnabling() {
        QFETCH(QString, ini);
        QFETCH(QString, enabled);
        home_->Write("Ostrel.ini", "[Advanced]\n" + ini.toStdString() + "\n");
        Open({});
        QTabWidget& sheet = program_->Window()->Sheet();
        sheet.setCurrentIndex(2);
        QString actual;
        // The order must match the list given for the "enabled" column, as each control adds one
        // digit at its own position.
        for (int number :
             {control::advanced::kPlaceFlash, control::advanced::kPlaceExternalRam,
              control::advanced::kPlaceInternalRam, control::advanced::kStartAddress,
              control::advanced::kEraseWholeFlash, control::advanced::kNoTerminalData, control::advanced::kVerify,
              control::advanced::kUploadWhole, control::advanced::kUploadDirectory, control::advanced::kUploadBrowse,
              control::advanced::kUploadFileName, control::advanced::kUploadStart, control::advanced::kUploadSize})
            actual += Find<QWidget>(sheet.widget(2), number)->isEnabled() ? '1' : '0';
        actual += Find<QWidget>(sheet.widget(0), control::download::kBinaries)->isEnabled() ? '1' : '0';
        QCOMPARE(actual, enabled);
    }

    void uploadAndEraseWholeFlashSwitchTheDownloadPage() {
        Open({});
        QTabWidget& sheet = program_->Window()->Sheet();
        sheet.setCurrentIndex(2);
        QWidget* download = sheet.widget(0);
        // click() is used because it emits clicked() as a user's press does; setChecked() would
        // not, and a page listening for that signal would not react.
        Find<QAbstractButton>(sheet.widget(2), control::advanced::kUploadEnable)->click();  // upload on
        for (int number :
             {control::download::kBinaries, control::download::kEeproms, control::download::kCustomizations,
              control::download::kEraseObjects, control::download::kEraseApplication})
            QVERIFY(!Find<QWidget>(download, number)->isEnabled());
        QVERIFY(!Find<QWidget>(sheet.widget(2), control::advanced::kPlaceFlash)->isEnabled());
        Find<QAbstractButton>(sheet.widget(2), control::advanced::kUploadEnable)->click();  // upload off
        for (int number :
             {control::download::kBinaries, control::download::kEeproms, control::download::kCustomizations,
              control::download::kEraseObjects, control::download::kEraseApplication})
            QVERIFY(Find<QWidget>(download, number)->isEnabled());
        // Erasing the whole flash includes the objects, so their own box goes off although the
        // upload is off again.
        Find<QAbstractButton>(sheet.widget(2), control::advanced::kEraseWholeFlash)->click();  // erase whole flash
        QVERIFY(!Find<QWidget>(download, control::download::kEraseObjects)->isEnabled());
        // A box reaches the settings at once, without the page being left; typed text, as the next
        // test shows, is stored on leaving the page.
        QVERIFY(program_->Controller().Settings().eraseWholeFlash);
    }

    void pagesStoreWhatWasTyped() {
        Open({});
        QTabWidget& sheet = program_->Window()->Sheet();
        sheet.setCurrentIndex(2);
        // Numbers are read as hexadecimal with or without the prefix: "10000" becomes 0x10000, not
        // ten thousand.
        Find<QLineEdit>(sheet.widget(2), control::advanced::kStartAddress)->setText("10000");
        Find<QLineEdit>(sheet.widget(2), control::advanced::kUploadSize)->setText("0x1F");
        // Text that is no number ends up as 0 in the settings.
        Find<QLineEdit>(sheet.widget(2), control::advanced::kUploadStart)->setText("zz");
        sheet.setCurrentIndex(1);  // leaving the page stores it
        const AppSettings& settings = program_->Controller().Settings();
        QCOMPARE(settings.startAddress, 0x10000u);
        QCOMPARE(settings.uploadSize, 0x1Fu);
        QCOMPARE(settings.uploadStartAddress, 0u);
        sheet.setCurrentIndex(2);
        // On return the page shows the stored value, not what was typed: with the prefix and
        // padded to eight digits.
        QCOMPARE(Find<QLineEdit>(sheet.widget(2), control::advanced::kStartAddress)->text(), QString("0x00010000"));
    }

    // Without Ostrel.ini the working directory is the folder the program
    // was started from, and the Download page shows it.
    void aFirstStartShowsTheCurrentFolder() {
        Open({});
        const QString here = QString::fromStdString(std::filesystem::current_path().string());
        QCOMPARE(Find<QComboBox>(program_->Window()->Sheet().widget(0), control::download::kWorkingDir)->currentText(),
                 here);
        // The upload directory starts out as the same folder.
        QCOMPARE(QString::fromStdString(program_->Controller().Settings().uploadDirectory), here);
    }

    void enterTakesTheWorkingDirectoryWithoutTrailingSlash() {
        Open({});
        QWidget* page = program_->Window()->Sheet().widget(0);
        auto* combo = Find<QComboBox>(page, control::download::kWorkingDir);
        // The slash is added here and must be gone from both the setting and the list of recent
        // folders.
        const QString typed = QString::fromStdString(files_->path().string()) + "/";
        // Seven folders are entered: /tmp/recent0 to /tmp/recent5, then the real one. The list
        // keeps five with the newest last, so recent2 is left at row 0 and the real folder stands
        // at row 4.
        for (int i = 0; i < 7; ++i) {
            combo->setEditText(i == 6 ? typed : "/tmp/recent" + QString::number(i));
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        }
        QCOMPARE(program_->Controller().Settings().workingDir, files_->path().string());
        // The count shows that the file list was read again from the new folder.
        QCOMPARE(Find<QListWidget>(page, control::download::kBinaries)->count(), 6);
        QCOMPARE(combo->count(), 5);  // the oldest entries left
        QCOMPARE(combo->itemText(4), QString::fromStdString(files_->path().string()));
        QCOMPARE(combo->itemText(0), QString("/tmp/recent2"));
    }

    void helpOpensThePageOfTheActivePage() {
        // Sends file URLs to OpenUrl() by its name, so it has to remain a slot with that spelling;
        // a typo would show only at run time.
        QDesktopServices::setUrlHandler("file", this, "OpenUrl");
        std::filesystem::create_directory(home_->File("help"));
        for (const char* page : {"20088.html", "20067.html", "20089.html", "20086.html"})
            home_->Write("help/" + std::string(page), "<p>help</p>");
        Open({});
        MainDialog* window = program_->Window();
        auto* help =
            window->findChild<QPushButton*>(QString::number(control::window::kHelp), Qt::FindDirectChildrenOnly);
        // One click per page in tab order, which fixes the order of the first three names expected
        // below.
        for (int page : {0, 1, 2}) {
            window->Sheet().setCurrentIndex(page);
            help->click();
        }
        // The last page is still active, yet F1 on the window opens 20086.html, not the 20089.html
        // that the button gives there.
        QTest::keyClick(window, Qt::Key_F1);
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(opened_, (QStringList{"20088.html", "20067.html", "20089.html", "20086.html"}));
        std::filesystem::remove_all(home_->File("help"));
        help->click();  // without the folder nothing happens
        QCOMPARE(opened_.size(), 4);
    }

    void everyHelpContextHasAnInstalledPage() {
        for (int context : {0x20086, 0x20088, 0x20067, 0x20089, 0x200B4, 0x200B6, 0x200B7}) {
            // Looks beside the builtin archive instead of in the test's own directory, so it is
            // the real pages that are checked.
            HelpPages help(std::filesystem::path(OSTREL_BUILTINS).parent_path().string());
            const QString page = help.PageOf(context);
            QVERIFY2(!page.isEmpty(), qPrintable(QString::number(context, 16)));
            QFile file(page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            // Takes what stands between the quotes of the first src attribute: from src="a.png" it
            // gets a.png. The name is then resolved against the page's own folder.
            const QString image = text.section("src=\"", 1).section('"', 0, 0);
            QVERIFY2(QFileInfo::exists(QFileInfo(page).dir().filePath(image)), qPrintable(image));
        }
    }

    void hideAndRestore() {
        Open({});
        MainDialog* window = program_->Window();
        window->findChild<QPushButton*>(QString::number(control::window::kHide), Qt::FindDirectChildrenOnly)->click();
        QVERIFY(!window->isVisible());
        // The icon is a child of the window found by name, and it exists only while the window is
        // hidden; the last check of this test relies on that.
        auto* tray = window->findChild<QSystemTrayIcon*>("tray");
        QVERIFY(tray);
        QCOMPARE(tray->toolTip(), QString("Ostrel"));
        // The signal is emitted by hand because a test cannot click in the desktop's notification
        // area.
        emit tray->activated(QSystemTrayIcon::Trigger);  // a single click does nothing
        QVERIFY(!window->isVisible());
        emit tray->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
        QVERIFY(!window->findChild<QSystemTrayIcon*>("tray"));
    }

    void hideWithoutANotificationAreaMinimises_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("ini");
        // Three ways to the same state: the button, the command line and the settings file.
        QTest::newRow("Hide button") << QStringList() << "";
        QTest::newRow("-Hide") << QStringList{"-Hide"} << "";
        QTest::newRow("Display On StartUp=2") << QStringList() << "[General]\nDisplay On StartUp=2\n";
    }
    // The window stays reachable from the task bar, and the reason is told
    // once however often it is hidden.
    void hideWithoutANotificationAreaMinimises() {
        QFETCH(QStringList, args);
        QFETCH(QString, ini);
        // Replaces the probe that init() has set; it has to happen before the program opens, as
        // two of the rows hide the window during the start.
        NotificationAreaProbe() = [] { return false; };
        if (!ini.isEmpty()) home_->Write("Ostrel.ini", ini.toStdString());
        std::vector<std::string> options;
        for (const QString& arg : args) options.push_back(arg.toStdString());
        Open(options);
        MainDialog* window = program_->Window();
        auto* hide =
            window->findChild<QPushButton*>(QString::number(control::window::kHide), Qt::FindDirectChildrenOnly);
        for (int round = 0; round < 2; ++round) {
            // In the rows that start hidden, the first round checks the start itself and the
            // button is pressed only in the second. The Hide button row presses it in both.
            if (round > 0 || args.isEmpty()) hide->click();
            QVERIFY(window->isVisible());
            QVERIFY(window->isMinimized());
            QVERIFY(!window->InTray());
            // Still 1 after the second round: the note is neither repeated nor closed.
            QCOMPARE(NotesShown(), 1);
        }
    }

    void automationModeShowsTheRemotePageAsAFourthPage() {
        Open({"-Embedding"});
        MainDialog* window = program_->Window();
        QVERIFY(!window->isVisible());
        QTabWidget& sheet = window->Sheet();
        QCOMPARE(sheet.count(), 4);
        QCOMPARE(sheet.tabText(3), QString("Remote"));
        QCOMPARE(sheet.currentIndex(), 3);
        // With the tab bar off, the user cannot leave the Remote page while a client is in
        // control.
        QVERIFY(!sheet.tabBar()->isEnabled());
        QVERIFY(!Find<QPushButton>(window, control::window::kStartAbort)->isEnabled());
        // Hide stays usable, unlike Start.
        QVERIFY(window->findChild<QPushButton*>(QString::number(control::window::kHide), Qt::FindDirectChildrenOnly)
                    ->isEnabled());
        QVERIFY(Find<QLineEdit>(window, control::window::kDetail)->isEnabled());
        // Giving the controls back also takes the fourth page away, so the page count tells which
        // mode the window is in.
        window->EnableControls(true);
        QCOMPARE(sheet.count(), 3);
        QVERIFY(Find<QPushButton>(window, control::window::kStartAbort)->isEnabled());
    }

    void displayOnStartUp() {
        Open({"-Hide"});
        QVERIFY(!program_->Window()->isVisible());
        QVERIFY(program_->Window()->InTray());
        // Open() assigns program_ only after the new program has started; without this reset the
        // old and the new one would exist side by side.
        program_.reset();
        Open({"-Minimize"});
        QVERIFY(program_->Window()->isMinimized());
    }

    void splashShowsThenClosesAfterTheWindow() {
        // Uses the fixture directly again, since this class's Open() suppresses the splash.
        program_ = home_->Open({});
        auto* splash = FindSplash();
        QVERIFY(splash);
        QCOMPARE(splash->pixmap().size(), QSize(520, 320));
        QTRY_VERIFY_WITH_TIMEOUT(!splash->isVisible(), kWaitMs);
        // FindSplash() looks through the top-level widgets of the whole process, so the first
        // program has to be gone before the second is examined.
        program_.reset();
        home_->Write("Ostrel.ini", "[General]\nNo Banner Display=1\n");
        program_ = home_->Open({});
        QVERIFY(!FindSplash());
    }

    // A settings file that does not parse is the user's: the window says so
    // once, at start-up, and its Exit leaves the file as it was.
    // The box is written at exit only while it is on, and read back checked.
    void stationModeIsStoredOnlyWhenOn() {
        // Presses the exit button, lets the event loop run for a moment so that the exit can
        // complete, and only then reads the file.
        auto exitAndRead = [this] {
            Find<QPushButton>(program_->Window(), 1008)->click();
            QTest::qWait(100);
            return TempDir::read(home_->File("Ostrel.ini"));
        };
        // Looks the box up anew at each call, because each Open() creates another window and an
        // earlier pointer would belong to the old one.
        auto box = [this] {
            QTabWidget& sheet = program_->Window()->Sheet();
            sheet.setCurrentIndex(2);
            return Find<QCheckBox>(sheet.widget(2), control::advanced::kStationMode);
        };
        Open({});
        QVERIFY(!box()->isChecked());
        QVERIFY(!QString::fromStdString(exitAndRead()).contains("Station mode"));
        Open({});
        box()->click();
        // The newlines on both sides make sure that the entry is a whole line of its own, not part
        // of another.
        QVERIFY(QString::fromStdString(exitAndRead()).contains("\nStation mode=1\n"));
        Open({});
        QVERIFY(box()->isChecked());
        box()->click();
        // The file held the entry before this exit, so switching the box off has to remove it, not
        // merely leave it unwritten.
        QVERIFY(!QString::fromStdString(exitAndRead()).contains("Station mode"));
    }

    // The button shows on the rows whose job waits for its operator, also on
    // a row that holds the result of the port's previous module, and names
    // its own port when pressed.
    void nextModuleShowsWhileAPortWaitsAndNamesIt() {
        // The list is tested by itself, without a window or running jobs; its rows follow the
        // order of the ports given to BeginRun().
        PortJobList list(nullptr);
        list.BeginRun({"COM1", "COM2"});
        QSignalSpy pressed(&list, &PortJobList::NextModule);
        // Gives null for a row without a button, so the same lambda checks both presence and
        // content.
        auto button = [&list](int row) {
            return qobject_cast<QPushButton*>(list.itemWidget(list.topLevelItem(row), PortJobList::kNext));
        };
        // The last field says whether the job waits for its operator; with false in both rows no
        // button may appear.
        list.ShowJobs({{"COM1", "Downloading", 40, 0, false}, {"COM2", "Downloading", 40, 0, false}});
        QVERIFY(!button(0) && !button(1));
        // Puts a finished result on the second row first, so the next call proves that waiting
        // brings up the button even there.
        list.ShowResult("COM2", true, "Process successful");
        list.ShowJobs({{"COM1", "Downloading", 60, 0, false}, {"COM2", "Take the module out", 0, 0, true}});
        QVERIFY(!button(0));
        QVERIFY(button(1));
        QCOMPARE(button(1)->text(), QString("Next module"));
        button(1)->click();
        QCOMPARE(pressed.count(), 1);
        // The signal carries the port's name, not its row, so the receiver need not know the order
        // of the list.
        QCOMPARE(pressed.front().front().toString(), QString("COM2"));
        // The button goes as soon as the job no longer waits, although its text still speaks of
        // waiting: the flag decides, not the text.
        list.ShowJobs({{"COM1", "Downloading", 80, 0, false}, {"COM2", "Waiting for a module", 0, 0, false}});
        QVERIFY(!button(1));
    }

    void aSettingsFileThatDoesNotParseIsToldOnceAndKeptAtExit() {
        const std::string text = "[Download]\nRate=460800\nnot a pair\n";
        home_->Write("Ostrel.ini", text);
        QString told;
        // Has to exist before Open(), because the box appears during the start and would otherwise
        // block it.
        auto* atStart = new ModalAnswer([&](QWidget* box) {
            told = qobject_cast<QMessageBox*>(box)->text();
            qobject_cast<QMessageBox*>(box)->accept();
        });
        Open({});
        QVERIFY(atStart->Answered());
        QCOMPARE(told, QString::fromStdString("\"" + home_->File("Ostrel.ini") +
                                              "\" line 3 is neither a [section] nor a name=value pair: the defaults "
                                              "are used, and the file is left as it is"));
        // Stands ready for a box that must not come: if one did open, it would be answered and the
        // check below would fail instead of the test hanging.
        auto* atExit = new ModalAnswer([](QWidget* box) { qobject_cast<QMessageBox*>(box)->accept(); });
        Find<QPushButton>(program_->Window(), 1008)->click();
        QTest::qWait(100);
        QVERIFY(!atExit->Answered());
        // The whole text is compared, so even a rewrite that only tidied the file would be
        // noticed.
        QCOMPARE(TempDir::read(home_->File("Ostrel.ini")), text);
        delete atStart;
        delete atExit;
    }

private:
    // Counts visible top-level widgets with the note's object name, each comparison adding 0 or 1;
    // a note that was closed no longer counts.
    static int NotesShown() {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            shown += widget->objectName() == "noNotificationArea" && widget->isVisible();
        return shown;
    }

    // Starts most of the tests: without the splash, and returning once the window is ready for
    // input. A window that is meant to stay hidden, as with -Hide or -Embedding, is accepted as
    // well.
    void Open(std::vector<std::string> args) {
        args.insert(args.begin(), "-NoBanner");
        program_ = home_->Open(args);
        QVERIFY(QTest::qWaitForWindowExposed(program_->Window()) || program_->Window()->isHidden());
    }
    // Relies on the radio buttons being numbered in a row from kPlaceFlash, so 2 picks the third.
    // It ends on the Download page, because the entries clicked next must be visible.
    void ChoosePlace(int place) {
        QTabWidget& sheet = program_->Window()->Sheet();
        sheet.setCurrentIndex(2);
        Find<QRadioButton>(sheet.widget(2), control::advanced::kPlaceFlash + place)->click();
        sheet.setCurrentIndex(0);
    }
    // Only a visible splash counts, so null means never shown or already closed, and tests can
    // wait on it.
    static QSplashScreen* FindSplash() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<QSplashScreen*>(widget); splash && splash->isVisible()) return splash;
        return nullptr;
    }

    std::unique_ptr<WindowHome> home_;
    std::unique_ptr<TempDir> files_;
    // Declared after the directories, so it is also destroyed before them.
    std::unique_ptr<WindowProgram> program_;
    // Not cleared by init(): only the help test fills it, and another test collecting pages would
    // have to empty it first.
    QStringList opened_;
};

}  // namespace ostrel::test

// Creates one QApplication for the whole run, which the programs started in-process share.
QTEST_MAIN(ostrel::test::WindowPagesTest)
#include "WindowPagesTest.moc"
