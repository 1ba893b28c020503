#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "app/AppController.h"
#include "automation/AutomationMembers.h"
#include "core/ControlNumbers.h"
#include "link/cpu/CpuFamilies.h"
#include "tests/support/TempDir.h"
#include "ui/ClientOptionsPage.h"

namespace ostrel {
namespace {

// A view that hands the stored options on to the page, as the window does.
class PageView : public AppView {
public:
    // Not owned. It stays null until init() has built the page, and ShowClientOptions uses it
    // unchecked, so nothing may be stored before then.
    RemotePage* page = nullptr;
    void ShowBanner(const std::string&, const std::string&) override {}
    void Open(const std::string&, int) override {}
    void SetCaption(const std::string&) override {}
    void ShowStatus(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return false; }
    void StoreInto(AppSettings&) override {}
    void Close() override {}
    void ShowClientOptions(const std::string& port) override { page->ShowPort(port); }
};

// setDownloadOptionsEx's 23 arguments.
QVariantList Options(int port, const QString& binaries, int cpuType, int address, bool eraseAll, bool reset) {
    return {port,
            460800,
            "/work/dir",
            binaries,
            "a.e2p|b.e2p|",
            "",
            1,
            0,
            1,
            eraseAll ? 1 : 0,
            reset ? 1 : 0,
            address,
            cpuType,
            0,
            "",
            false,
            0,
            false,
            "",
            "",
            false,
            0,
            0};
}

// A string_view need not end in a null character, so the length is passed along.
QString Description(CpuFamily family) {
    const std::string_view text = DescriptionOf(family);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

class RemotePageTest : public QObject {
    Q_OBJECT

private slots:
    // Every test gets a fresh home directory and controller, so no record carries over from the
    // test before. The view learns of the page last, once the controller has started.
    void init() {
        home_ = std::make_unique<test::TempDir>("remote-page");
        const char* argv[] = {"ostrel", "-Embedding", "-NoBanner"};
        CommandLineParser commandLine;
        commandLine.Parse(3, argv);
        controller_ = std::make_unique<AppController>(view_, home_->path().string(), commandLine);
        QVERIFY(controller_->InitInstance());
        page_.reset(NewClientOptionsPage(controller_->Manager()->ClientRecords()));
        view_.page = page_.get();
        page_->show();
    }
    void cleanup() {
        page_.reset();
        controller_->Terminate();
        controller_.reset();
        home_.reset();
    }

    // Four stores give three rows: the second one for port 3 adds none, and port 255 belongs to
    // the ALL row, so no COM255 appears.
    void listsAllThenEachPortOnceInCallOrder() {
        Store(Options(3, "x.bin|", 3, 0, false, false));
        Store(Options(5, "y.bin|", 3, 0, false, false));
        Store(Options(255, "z.bin|", 3, 0, false, false));
        Store(Options(3, "x.bin|", 3, 0, false, false));
        QStringList entries;
        for (int i = 0; i < Ports()->count(); ++i) entries << Ports()->item(i)->text();
        QCOMPARE(entries, (QStringList{"ALL", "COM3", "COM5"}));
    }

    void showsTheSelectedPortsRecord() {
        Store(Options(7, "one.qpb|two.bin|three.qpk|", 3, 0x10000, true, true));
        Ports()->setCurrentRow(1);
        QCOMPARE(Field(control::remote::kBinaries), QString("one.qpb | two.bin | three.qpk"));
        QCOMPARE(Field(control::remote::kEeproms), QString("a.e2p | b.e2p"));
        QCOMPARE(Field(control::remote::kCustomizations), QString());
        QCOMPARE(Field(control::remote::kSpeed), QString("460800"));
        QCOMPARE(Field(control::remote::kAddress), QString("0x00010000"));
        QCOMPARE(Field(control::remote::kWorkingDir), QString("/work/dir"));
        QCOMPARE(Field(control::remote::kCpu), Description(1));
        QCOMPARE(Flags(), (QList<bool>{true, false, true, true, true}));
        // A new store for the selected port refills the fields.
        Store(Options(7, "four.bin|", 12, -1, false, false));
        QCOMPARE(Field(control::remote::kBinaries), QString("four.bin"));
        QCOMPARE(Field(control::remote::kAddress), QString("0xFFFFFFFF"));
        QCOMPARE(Field(control::remote::kCpu), Description(0));
        QCOMPARE(Flags(), (QList<bool>{true, false, false, false, true}));
    }

    void startsWithTheAllPortsDefaults() {
        QCOMPARE(Ports()->currentItem()->text(), QString("ALL"));
        QCOMPARE(Field(control::remote::kSpeed), QString("115200"));
        QCOMPARE(Field(control::remote::kCpu), Description(1));
        Store(Options(255, "all.bin|", 8, 0, false, false));
        QCOMPARE(Field(control::remote::kBinaries), QString("all.bin"));
        QCOMPARE(Field(control::remote::kCpu), Description(5));
    }

private:
    void Store(const QVariantList& args) { kAutomationMembers[4].call(*controller_, args); }
    QListWidget* Ports() { return page_->findChild<QListWidget*>(QString::number(control::remote::kPorts)); }
    QString Field(int number) { return page_->findChild<QLineEdit*>(QString::number(number))->text(); }
    QList<bool> Flags() {
        QList<bool> checked;
        for (int number :
             {control::remote::kEraseObjects, control::remote::kEraseCustomization, control::remote::kEraseWholeFlash,
              control::remote::kReset, control::remote::kEraseApplication}) {
            auto* box = page_->findChild<QCheckBox*>(QString::number(number));
            if (box->isEnabled()) QTest::qFail("a flag is enabled", __FILE__, __LINE__);
            checked << box->isChecked();
        }
        return checked;
    }

    // Declared first and so destroyed last, after the controller that was given it.
    PageView view_;
    std::unique_ptr<test::TempDir> home_;
    std::unique_ptr<AppController> controller_;
    std::unique_ptr<RemotePage> page_;
};

}  // namespace ostrel

QTEST_MAIN(ostrel::RemotePageTest)
#include "RemotePageTest.moc"
