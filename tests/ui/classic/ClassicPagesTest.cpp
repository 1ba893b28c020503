// The classic window without a module: the pages against the classic
// settings, the Advanced page's enabling rules, remote mode and the Remote
// page, the monitoring figures, About.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QtTest>
#include <memory>

#include "classic/ui/ClassicMainDialog.h"
#include "classic/ui/ClassicSplash.h"
#include "core/ControlNumbers.h"
#include "tests/support/FakeSerialTree.h"
#include "tests/ui/WindowControls.h"
#include "tests/ui/classic/ClassicTestHost.h"
#include "ui/NotificationIcon.h"
#include "ui/PortJobList.h"

namespace ostrel::classic::test {

using ostrel::test::Find;

// Drives a ClassicMainDialog against a ClassicTestHost that stands in for the application and
// holds its settings, home directory, job records and call counters. A test first fills the host,
// then opens the window on it, works controls found by their number, and compares the controls
// with the host or the host with expected values. Settings travel both ways through
// host_->settings: the window shows them when it is built and stores them on some clicks, on a
// page change or in SavePages(). Job figures reach the window through UpdateMonitoring(). The two
// splash tests open no window and use just the host's home directory.
class ClassicPagesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function and every data row, so
    // settings, files and counters never carry over from one row to the next.
    void init() { host_ = std::make_unique<ClassicTestHost>(); }
    void cleanup() {
        // The window goes first because it still reads the host after it was built; the other
        // order would leave it with a dangling host while it is destroyed.
        window_.reset();
        host_.reset();
    }

    // Qt Test pairs this with the function of the same name without "_data" and runs that one once
    // per row. The place is the integer behind DownloadPlace: 0 flash, 1 external RAM, 2 internal
    // RAM.
    void advancedEnablingFollowsUploadPlaceAndRamLock_data() {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("ramLocked");
        QTest::addColumn<int>("place");
        // FLASH, External RAM, Internal RAM, start address, upload fields
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("flash") << false << false << 0 << QList<bool>{true, true, true, true, false};
        QTest::newRow("external RAM") << false << false << 1 << QList<bool>{true, true, true, false, false};
        QTest::newRow("internal RAM") << false << false << 2 << QList<bool>{true, true, true, false, false};
        QTest::newRow("upload") << true << false << 0 << QList<bool>{false, false, false, false, true};
        // The RAM lock takes away the two RAM choices but not flash, so the start address stays
        // usable. The next row shows that upload wins over the lock: flash and the start address
        // go too, and just the upload fields remain.
        QTest::newRow("RAM locked") << false << true << 0 << QList<bool>{true, false, false, true, false};
        QTest::newRow("RAM locked, upload") << true << true << 0 << QList<bool>{false, false, false, false, true};
    }
    void advancedEnablingFollowsUploadPlaceAndRamLock() {
        QFETCH(bool, upload);
        QFETCH(bool, ramLocked);
        QFETCH(int, place);
        QFETCH(QList<bool>, enabled);
        // Place and lock have to be in the settings before ShowAdvanced(), which builds the window
        // from them. The upload state is the exception and is set by a click afterwards.
        host_->settings.downloadPlace = static_cast<DownloadPlace>(place);
        host_->settings.disableRamRadioButtons = ramLocked;
        ShowAdvanced();
        // Switching the upload on and off again by the button gives the
        // same table as the settings do.
        if (upload) Find<QCheckBox>(window_.get(), control::advanced::kUploadEnable)->click();
        QCOMPARE(Enabled(), enabled);
        // Two clicks bring the box back to where it was: off and on in the upload rows, on and off
        // in the others. For "external RAM" the start address must therefore come back disabled;
        // code that simply enabled everything when upload ends would fail here.
        Find<QCheckBox>(window_.get(), control::advanced::kUploadEnable)->click();
        Find<QCheckBox>(window_.get(), control::advanced::kUploadEnable)->click();
        QCOMPARE(Enabled(), enabled);
    }

    void choosingAPlaceMovesTheStartAddressAndDropsPackages() {
        host_->home.write("a.bin", "a");
        host_->home.write("b.qpb", "b");
        host_->settings.workingDir = host_->home.path().string();
        host_->settings.binFiles = {"b.qpb"};
        ShowAdvanced();
        Find<QRadioButton>(window_.get(), control::advanced::kPlaceInternalRam)->click();
        QVERIFY(!Find<QLineEdit>(window_.get(), control::advanced::kStartAddress)->isEnabled());
        // The settings are read without SavePages(), so the click on the place itself has to drop
        // the selected "b.qpb".
        QVERIFY(host_->settings.binFiles.empty());
        Find<QRadioButton>(window_.get(), control::advanced::kPlaceFlash)->click();
        QVERIFY(Find<QLineEdit>(window_.get(), control::advanced::kStartAddress)->isEnabled());
    }

    void pagesCarryEverySettingBothWays() {
        // The selected names must exist in the working directory, as the lists are filled from it.
        // The files are written out of order and with an unrelated extension, so that the check on
        // the binaries list below proves both sorting and filtering.
        for (const char* name : {"z.bin", "a.qpb", "a.bin", "p.e2p", "c.cus", "ignored.txt"})
            host_->home.write(name, "x");
        ClassicSettings& s = host_->settings;
        s.workingDir = host_->home.path().string() + "/";  // the trailing slash is dropped
        s.recentWorkingDirs = {"/one", "/two"};
        s.binFiles = {"a.qpb"};
        s.eepromFiles = {"p.e2p"};
        s.cusFiles = {"c.cus"};
        s.port = "COM3";
        s.rate = "460800";
        s.eraseObjects = s.eraseCustomizationFiles = s.reset = true;
        s.autoStart = s.autoQuit = s.beep = s.noBanner = true;
        s.displayOnStartUp = 2;
        s.binAssociation = s.cusAssociation = true;
        s.downloadPlace = DownloadPlace::ExternalRam;
        s.eraseWholeFlash = s.sendFF = s.noTerminalData = s.upload = s.stationMode = true;
        s.cpuType = 3;
        s.startAddress = 0x10000;
        s.uploadDirectory = "/up";
        s.uploadFileName = "out.bin";
        s.uploadStartAddress = 0x400;
        s.uploadSize = 0x1000;
        // The copy is taken before the window exists, so that nothing the window does can leak
        // into the expected values. The working directory is the one field that may change: "dir/"
        // has to come back as "dir".
        ClassicSettings expected = s;
        expected.workingDir = host_->home.path().string();
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        // Binaries: the .bin files, then the .qpb files.
        QCOMPARE(Names(Find<QListWidget>(window_.get(), control::download::kBinaries)),
                 (QStringList{"a.bin", "z.bin", "a.qpb"}));
        // Showing and saving the three pages in turn gives each of them the chance to write its
        // controls back over the settings.
        for (int page = 0; page < 3; ++page) {
            window_->Sheet().setCurrentIndex(page);
            window_->SavePages();
        }
        // Whole settings are compared, so a field that a page fails to load, or writes back in
        // another form, shows up here. That is why nearly every field above was given a value that
        // is easy to tell from an empty one.
        QCOMPARE(s, expected);
    }

    void controlsReachTheSettings() {
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        window_->Sheet().setCurrentIndex(2);
        // The address field is read as hexadecimal: "10000" becomes 0x10000, which is 65536.
        Find<QLineEdit>(window_.get(), control::advanced::kStartAddress)->setText("10000");
        Find<QComboBox>(window_.get(), control::advanced::kCpuType)->setCurrentIndex(0);
        Find<QCheckBox>(window_.get(), control::advanced::kSendFF)->click();
        // Leaving the Advanced page must store it by itself, since the next three checks run
        // without SavePages(). The General page below is stored by the explicit call instead.
        window_->Sheet().setCurrentIndex(1);
        QCOMPARE(host_->settings.startAddress, 0x10000u);
        QCOMPARE(host_->settings.cpuType, 0);
        QVERIFY(host_->settings.sendFF);
        Find<QRadioButton>(window_.get(), control::general::kDisplayMinimized)->click();
        Find<QCheckBox>(window_.get(), control::general::kBeep)->click();
        window_->SavePages();
        QCOMPARE(host_->settings.displayOnStartUp, 1);
        QVERIFY(host_->settings.beep);
    }

    // Without a notification area Hide minimises, and tells why only once.
    void hideWithoutANotificationAreaMinimises() {
        // The probe is replaced before the window is built, so the window finds no notification
        // area whenever it asks.
        NotificationAreaProbe() = [] { return false; };
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        window_->show();
        // The second round clicks Hide on a window that is already minimised. The count of visible
        // notes must still be 1, not 2.
        for (int round = 0; round < 2; ++round) {
            Button(control::window::kHide)->click();
            // Qt still reports a minimised window as visible, while a hidden one is not. Together
            // with the next check this tells minimising from hiding, which would leave the user no
            // way back to the window.
            QVERIFY(window_->isVisible());
            QVERIFY(window_->isMinimized());
            QVERIFY(!window_->InTray());
            int notes = 0;
            // The note is a top-level widget of its own, so it is looked for among the
            // application's windows by its object name. Each match adds 1 through the bool.
            for (QWidget* widget : QApplication::topLevelWidgets())
                notes += widget->objectName() == "noNotificationArea" && widget->isVisible();
            QCOMPARE(notes, 1);
        }
    }

    void firmwareEraseShowsTheSettingAndCannotChange() {
        // Both values are tried because a box with a fixed state, or a save that always stored the
        // same value, would pass with one of them.
        for (bool erase : {true, false}) {
            host_->settings.eraseFirmwareBinary = erase;
            window_ = std::make_unique<ClassicMainDialog>(*host_);
            auto* box = Find<QCheckBox>(window_.get(), control::download::kEraseFirmware);
            QCOMPARE(box->isChecked(), erase);
            QVERIFY(!box->isEnabled());
            window_->SavePages();
            QCOMPARE(host_->settings.eraseFirmwareBinary, erase);
        }
    }

    void eraseWholeFlashTakesObjectsAway() {
        ShowAdvanced();
        Find<QCheckBox>(window_.get(), control::advanced::kEraseWholeFlash)->click();
        // The objects box lies on the Download page while Advanced is showing. Find() searches the
        // whole window, so the page need not be opened first.
        QVERIFY(!Find<QCheckBox>(window_.get(), control::download::kEraseObjects)->isEnabled());
        QVERIFY(host_->settings.eraseWholeFlash);
        Find<QCheckBox>(window_.get(), control::advanced::kEraseWholeFlash)->click();
        QVERIFY(Find<QCheckBox>(window_.get(), control::download::kEraseObjects)->isEnabled());
    }

    // Each port shows where it leads; the devices that no port maps follow,
    // and picking one keeps its stable path.
    void portsAndRatesAreTheOffered() {
        ostrel::test::FakeSerialTree tree;
        // The fake tree must be installed, and Ports.ini written, before the window is built,
        // because its port list is made from both.
        tree.Install();
        using Tree = ostrel::test::FakeSerialTree;
        const auto dev = [&](const char* name) { return QString::fromStdString(tree.devicePath(name)); };
        const QString uartLink = QString::fromStdString(tree.byId(Tree::kUartLink));
        // COM3 is mapped through a stable link that leads to ttyUSB0. That device is therefore
        // shown once, under COM3, and not again among the unmapped ones: two mapped ports and
        // three remaining devices make five entries.
        host_->home.write("Ports.ini",
                          "[Ports]\nCOM1=rfc2217://127.0.0.1:1\nCOM3=" + tree.byId(Tree::kUartLink) + "\n");
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        auto* ports = Find<QComboBox>(window_.get(), control::download::kPort);
        QCOMPARE(Items(ports),
                 (QStringList{"COM1  rfc2217://127.0.0.1:1", "COM3  " + dev("ttyUSB0") + "  FT232R USB UART A1B2C3",
                              dev("ttyACM0") + "  Cellular Module", dev("ttyS0") + "  serial8250",
                              dev("ttyUSB1") + "  QW-Serial QW0001"}));
        // The item data is what gets stored, and it differs from the text shown: the COM name for
        // a mapped port, the stable link where the device has one, and otherwise the device path,
        // as for ttyACM0 and ttyS0.
        QStringList values;
        for (int i = 0; i < ports->count(); ++i) values << ports->itemData(i).toString();
        QCOMPARE(values, (QStringList{"COM1", "COM3", dev("ttyACM0"), dev("ttyS0"),
                                      QString::fromStdString(tree.byId(Tree::kAdapterLink))}));
        // Index 4 is the entry shown as ttyUSB1. The setting must receive its link rather than
        // that name, which can change when devices are plugged in in another order.
        ports->setCurrentIndex(4);
        window_->SavePages();
        QCOMPARE(host_->settings.port, tree.byId(Tree::kAdapterLink));
        QCOMPARE(Items(Find<QComboBox>(window_.get(), control::download::kRate)),
                 (QStringList{"115200", "230400", "460800", "921600"}));
        QCOMPARE(Items(Find<QComboBox>(window_.get(), control::advanced::kCpuType)),
                 (QStringList{"AutoDetect", "Hornbeam", "Linden", "Spruce"}));
        QCOMPARE(Find<QComboBox>(window_.get(), control::advanced::kCpuType)->currentText(), QString("Hornbeam"));
    }

    // A port or rate given on the command line that the lists do not offer
    // is kept: nothing is selected, and storing leaves it alone.
    void aPortOrRateOutsideTheListsIsKept() {
        host_->settings.port = "COM9";
        host_->settings.rate = "57600";
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        // Index -1 means no current item, so a save that simply copied the item's data would
        // replace "COM9" with an empty port.
        QCOMPARE(Find<QComboBox>(window_.get(), control::download::kPort)->currentIndex(), -1);
        window_->SavePages();
        QCOMPARE(host_->settings.port, std::string("COM9"));
        QCOMPARE(host_->settings.rate, std::string("57600"));
    }

    void remoteModeDisablesTheDownloadControlsUntilTheClientLeaves() {
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        window_->SetRemoteMode(true);
        QCOMPARE(window_->Sheet().currentWidget()->objectName(), QString::number(control::kRemotePage));
        // The list type is spelled out because the entries mix QPushButton and QWidget pointers,
        // from which a plain braced list could not deduce one type.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 Start(), Button(control::window::kHelp), Button(control::window::kExit), Page(control::kDownloadPage),
                 Page(control::kGeneralPage), Page(control::kAdvancedPage)})
            QVERIFY(!control->isEnabled());
        QVERIFY(!window_->Sheet().tabBar()->isEnabled());
        QVERIFY(Button(control::window::kHide)->isEnabled());
        // A download that ends meanwhile gives neither Start nor the pages back.
        window_->SetMonitoring(false);
        QVERIFY(!Start()->isEnabled());
        QVERIFY(!Page(control::kDownloadPage)->isEnabled());

        window_->SetRemoteMode(false);
        // The remote page is taken out of the sheet again, which leaves the three ordinary pages
        // with the first one selected.
        QCOMPARE(window_->Sheet().count(), 3);
        QCOMPARE(window_->Sheet().currentIndex(), 0);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 Start(), Button(control::window::kHelp), Button(control::window::kExit), Page(control::kDownloadPage),
                 Page(control::kGeneralPage), Page(control::kAdvancedPage)})
            QVERIFY(control->isEnabled());
        QVERIFY(window_->Sheet().tabBar()->isEnabled());
    }

    void remotePageShowsAStoredRecordAndItsJob() {
        ClassicJob job;
        job.rate = "921600";
        job.startAddress = 0x20000;
        job.cpuType = 2;
        job.workingDirectory = "/work/files";
        job.binaries = {"one.bin", "two.bin", "three.qpb"};
        job.eepromFiles = {"a.e2p"};
        job.eraseFirmwareBinary = false;
        job.eraseObjects = job.eraseWholeFlash = true;
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        window_->SetRemoteMode(true);
        // COM255 stands for the "ALL" row, which stays on top although COM5 came before it. COM5
        // comes twice and must keep a single row, so four calls give three rows.
        for (const char* port : {"COM5", "COM255", "COM3", "COM5"}) {
            host_->stored[port] = job;
            window_->ShowStoredOptions(port);
        }
        auto* ports = Find<QListWidget>(window_.get(), control::remote::kPorts);
        QCOMPARE(Names(ports), (QStringList{"ALL", "COM5", "COM3"}));
        // "ALL" was selected when its record came: it shows it at once.
        QCOMPARE(Field(control::remote::kSpeed), QString("921600"));
        // The job is filled in by position, so a change in the order of ClassicJobDisplay's fields
        // has to be followed here. It is set before row 2 is selected, since the selection brings
        // up its figures.
        host_->running["COM3"] = ClassicJobDisplay{"COM3", "Erasing", 0, 42, "Flash 8 MB", "8192 Ko", "", 3, 0, true};
        ports->setCurrentRow(2);
        // Addresses are padded to eight hexadecimal digits, so 0x20000 reads 0x00020000. The CPU
        // type is an index into the CPU list: 2 gives "Linden".
        QCOMPARE(Field(control::remote::kAddress), QString("0x00020000"));
        QCOMPARE(Field(control::remote::kCpu), QString("Linden"));
        QCOMPARE(Field(control::remote::kWorkingDir), QString("/work/files"));
        QCOMPARE(Field(control::remote::kBinaries), QString("one.bin | two.bin | three.qpb"));
        QCOMPARE(Field(control::remote::kEeproms), QString("a.e2p"));
        QCOMPARE(Field(control::remote::kCustomizations), QString());
        QCOMPARE(Field(control::remote::kFlashType), QString("Flash 8 MB"));
        QCOMPARE(Field(control::remote::kFlashSize), QString("8192 Ko"));
        QCOMPARE(Field(control::remote::kProgress), QString("42 %"));
        QList<bool> flags;
        for (int number :
             {control::remote::kEraseFirmware, control::remote::kEraseObjects, control::remote::kEraseCustomization,
              control::remote::kEraseWholeFlash, control::remote::kReset}) {
            QVERIFY(!Find<QCheckBox>(window_.get(), number)->isEnabled());
            flags << Find<QCheckBox>(window_.get(), number)->isChecked();
        }
        // The order follows the numbers above: firmware off, objects on, customization off, whole
        // flash on, reset off. The job never set customization and reset, so these two show its
        // defaults.
        QCOMPARE(flags, (QList<bool>{false, true, false, true, false}));
        // The monitoring timer follows the running job's progress.
        host_->running["COM3"].progress = 43;
        window_->UpdateMonitoring();
        QCOMPARE(Field(control::remote::kProgress), QString("43 %"));
    }

    void panelShowsTheFirstJobsFigures() {
        host_->settings.rate = "115200";
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        window_->show();
        window_->SetMonitoring(true);
        QCOMPARE(Start()->text(), QString("Abort"));
        QVERIFY(!Page(control::kDownloadPage)->isEnabled());
        // UpdateMonitoring() reads the panel's figures from windowJob: 37 goes to the progress
        // bar, 12 becomes "12 s" and 11000 becomes "11000 Bytes/s".
        host_->windowJob = ClassicJobDisplay{"COM1", "Flashing", 0, 37, "F", "", "0x01020304", 12, 11000, false};
        window_->UpdateMonitoring();
        QCOMPARE(window_->findChild<QProgressBar*>(QString::number(control::window::kProgress))->value(), 37);
        QCOMPARE(Field(control::window::kStatus), QString("Flashing"));
        QCOMPARE(Field(control::window::kChecksum), QString("0x01020304"));
        QCOMPARE(Field(control::window::kFlashType), QString("F"));
        QCOMPARE(Field(control::window::kFlashSize), QString());  // no size yet: empty, never "0 Ko"
        QCOMPARE(Field(control::window::kRate), QString("11000 Bytes/s"));
        QCOMPARE(Field(control::window::kElapsed), QString("12 s"));
        host_->windowJob->flashSizeText = "4096 Ko";
        window_->UpdateMonitoring();
        QCOMPARE(Field(control::window::kFlashSize), QString("4096 Ko"));
        window_->SetMonitoring(false);
        QCOMPARE(Start()->text(), QString("Start"));
        QVERIFY(Start()->isEnabled());
        QVERIFY(Page(control::kDownloadPage)->isEnabled());
    }

    // The box reaches the settings, which write it to the file only while
    // it is on and read it back.
    void stationModeIsStoredOnlyWhenOn() {
        const std::string ini = host_->home.file("Ostrel.ini");
        auto saved = [&ini](const ClassicSettings& s) {
            // QVERIFY cannot be used here, as it returns without a value and this lambda returns a
            // string; qFatal ends the program instead.
            if (!s.Save(ini)) qFatal("cannot write %s", ini.c_str());
            return QString::fromStdString(ostrel::test::TempDir::read(ini));
        };
        ShowAdvanced();
        auto* box = Find<QCheckBox>(window_.get(), control::advanced::kStationMode);
        QVERIFY(!box->isChecked());
        QVERIFY(!saved(host_->settings).contains("Station mode"));
        box->click();
        window_->SavePages();
        QVERIFY(host_->settings.stationMode);
        // The line breaks on both sides make sure that the entry is a whole line with exactly this
        // value, not part of a longer one.
        QVERIFY(saved(host_->settings).contains("\nStation mode=1\n"));
        ClassicSettings loaded;
        QVERIFY(loaded.Load(ini));
        QVERIFY(loaded.stationMode);
        loaded.stationMode = false;
        // The file still holds "Station mode=1" from the save above, so this also shows that
        // saving with the mode off removes the old line.
        QVERIFY(!saved(loaded).contains("Station mode"));
    }

    // "Next module" shows on the row of a port whose job waits for its
    // operator and names that port to the application.
    void nextModuleReachesTheApplicationForItsPort() {
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        for (const char* port : {"COM1", "COM3"}) {
            ClassicJobDisplay& job = host_->running[port];
            job.port = port;
            job.status = port == std::string("COM3") ? "Take the module out" : "Downloading";
            job.waitsForOperator = job.port == "COM3";
        }
        PortJobList& list = *window_->findChild<PortJobList*>("jobs");
        // BeginRun() creates the rows in the order given, COM1 as row 0 and COM3 as row 1.
        // UpdateMonitoring() comes after it, so that the button has a row to appear on.
        list.BeginRun({"COM1", "COM3"});
        window_->UpdateMonitoring();
        auto button = [&list](int row) {
            return qobject_cast<QPushButton*>(list.itemWidget(list.topLevelItem(row), PortJobList::kNext));
        };
        QVERIFY(!button(0));
        QVERIFY(button(1));
        button(1)->click();
        QCOMPARE(host_->nextModules, std::vector<std::string>{"COM3"});
    }

    void buttonsReachTheApplication() {
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        Start()->click();
        Button(control::window::kExit)->click();
        window_->close();
        QCOMPARE(host_->starts, 1);
        // The Exit button and closing the window each ask the application to shut down, which
        // makes two.
        QCOMPARE(host_->shutdowns, 2);
    }

    void aboutBoxNamesTheProductAndTheBuildDate() {
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        // ShowAbout() stays in the dialog's own event loop until the box is closed. The checks are
        // therefore queued first and run from inside that loop, and about->close() at their end
        // lets ShowAbout() return.
        QTimer::singleShot(0, [] {
            QWidget* about = QApplication::activeModalWidget();
            QVERIFY(about);
            QCOMPARE(about->objectName(), QString::number(control::kAboutBox));
            QCOMPARE(Find<QLineEdit>(about, control::about::kVersion)->text(), QString("Ostrel Classic Version 1.0.0"));
            // The date the window was compiled, as the compiler writes it.
            QVERIFY(QRegularExpression("^[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}$")
                        .match(Find<QLineEdit>(about, control::about::kBuildDate)->text())
                        .hasMatch());
            QStringList labels;
            for (const QLabel* label : about->findChildren<QLabel*>()) labels << label->text();
            QVERIFY(labels.contains("Buid Date :"));
            about->close();
        });
        window_->ShowAbout();
    }

    void splashComesFromSplashBmpOnly() {
        const std::vector<std::string> home{host_->home.path().string()};
        QVERIFY(!NewClassicSplash(home, "Ostrel Classic", "1.0.0"));
        // A file that exists but cannot be read as a picture must give no splash at all, just like
        // a missing one.
        host_->home.write(kSplashFileName, "not a picture");
        QVERIFY(!NewClassicSplash(home, "Ostrel Classic", "1.0.0"));
        QImage picture(520, 320, QImage::Format_RGB888);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(QString::fromStdString(host_->home.file(kSplashFileName)), "BMP"));
        const auto splash = NewClassicSplash(home, "Ostrel Classic", "1.0.0");
        QVERIFY(splash);
        QCOMPARE(splash->pixmap().size(), QSize(520, 320));
    }

    // A module directory with the RAM programs but no picture: the picture
    // beside the program is shown.
    void splashFallsBackToTheProgramsOwnPicture() {
        ostrel::test::TempDir own("classic-own");
        // The RAM program makes the first directory look like a real module directory. The search
        // must still go on to the second one, and the 300 by 200 size proves that the picture came
        // from there.
        host_->home.write("dwlcpu1.bin", "RAM program");
        QImage picture(300, 200, QImage::Format_RGB888);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(QString::fromStdString(own.file(kSplashFileName)), "BMP"));
        const auto splash =
            NewClassicSplash({host_->home.path().string(), own.path().string()}, "Ostrel Classic", "1.0.0");
        QVERIFY(splash);
        QCOMPARE(splash->pixmap().size(), QSize(300, 200));

        const std::vector<std::string> searched = SplashDirectories(host_->home.path().string());
        QCOMPARE(searched.front(), host_->home.path().string());
        QCOMPARE(QString::fromStdString(searched.at(1)), QCoreApplication::applicationDirPath());
    }

private:
    void ShowAdvanced() {
        window_ = std::make_unique<ClassicMainDialog>(*host_);
        window_->Sheet().setCurrentIndex(2);
    }
    // The result has the layout of the "enabled" column: the three places, the start address, then
    // one value for all five upload fields. That last value is true when all five are enabled, so
    // false means that at least one is not.
    QList<bool> Enabled() {
        QList<bool> enabled;
        for (int number : {control::advanced::kPlaceFlash, control::advanced::kPlaceExternalRam,
                           control::advanced::kPlaceInternalRam, control::advanced::kStartAddress})
            enabled << Find<QWidget>(window_.get(), number)->isEnabled();
        bool fields = true;
        for (int number :
             {control::advanced::kUploadDirectory, control::advanced::kUploadBrowse, control::advanced::kUploadFileName,
              control::advanced::kUploadStart, control::advanced::kUploadSize})
            fields = fields && Find<QWidget>(window_.get(), number)->isEnabled();
        return enabled << fields;
    }
    // Numbers repeat between the pages and the panel: find each in its place.
    QPushButton* Start() {
        // The search is narrowed to the monitoring panel first, since a search of the whole window
        // could return another control with the same number.
        return Find<QPushButton>(Find<QWidget>(window_.get(), control::window::kMonitoring),
                                 control::window::kStartAbort);
    }
    QPushButton* Button(int number) {
        // Looks only at the window's own children, which leaves out buttons inside the pages and
        // the panel. Unlike Find(), it returns null when there is no such button.
        return window_->findChild<QPushButton*>(QString::number(number), Qt::FindDirectChildrenOnly);
    }
    QWidget* Page(int number) { return Find<QWidget>(&window_->Sheet(), number); }
    QString Field(int number) { return Find<QLineEdit>(window_.get(), number)->text(); }
    static QStringList Names(const QListWidget* list) {
        QStringList names;
        for (int row = 0; row < list->count(); ++row) names << list->item(row)->text();
        return names;
    }
    static QStringList Items(const QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    }

    // Members are destroyed in reverse order, so keeping the host above the window lets it outlive
    // the window even without cleanup().
    std::unique_ptr<ClassicTestHost> host_;
    std::unique_ptr<ClassicMainDialog> window_;
};

}  // namespace ostrel::classic::test

// Supplies main() with the application object and runs the private slots as tests. The moc output
// is included below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(ostrel::classic::test::ClassicPagesTest)
#include "ClassicPagesTest.moc"
