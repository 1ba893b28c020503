#include "automation/AutomationMembers.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/AppController.h"
#include "core/Messages.h"
#include "link/cpu/CpuFamilies.h"
#include "package/binary/BinaryFile.h"
#include "package/binary/PackageOptions.h"
#include "package/bridge/PackageOptionScan.h"
#include "package/bridge/PackageSummary.h"

namespace ostrel {
namespace {

using Args = QVariantList;

// These converters index the list without a bounds check and rely on the signature check made
// before the call.
std::int32_t Int(const Args& a, int i) { return a[i].toInt(); }
// Signed 32-bit integers are what the signatures carry, so an address above 0x7FFFFFFF arrives
// negative and the cast restores its bits: -2147483648 becomes 0x80000000.
std::uint32_t Unsigned(const Args& a, int i) { return static_cast<std::uint32_t>(a[i].toInt()); }
bool Bool(const Args& a, int i) { return a[i].toBool(); }
std::string Text(const Args& a, int i) { return a[i].toString().toStdString(); }
// The opposite direction, for results: the UTF-8 text becomes a QString inside the QVariant.
QVariant Text(const std::string& text) { return QString::fromStdString(text); }
// The port of the first argument: "COM" followed by its number.
std::string Port(const Args& a) { return "COM" + std::to_string(Int(a, 0)); }
// Manager() must not be null here. The D-Bus server refuses a call while the controller has no
// manager, before any row runs.
DownloadManager& Jobs(AppController& c) { return *c.Manager(); }

// The first 15 arguments are common to both option setters; the extended
// one adds terminal data, download place and the upload fields.
QVariant StoreOptions(AppController& c, const Args& a) {
    // A new ClientOptions for every call: with the 15-argument setter the fields of the extended
    // part keep the defaults of the type, whatever an earlier extended call had set.
    ClientOptions o;
    o.portNumber = Int(a, 0);
    o.speed = Unsigned(a, 1);
    o.directory = Text(a, 2);
    o.binaries = Text(a, 3);
    o.eeproms = Text(a, 4);
    o.cusFiles = Text(a, 5);
    // These flags come as integers, and any nonzero value, 1 as well as -1, switches them on.
    o.eraseObjects = Int(a, 6) != 0;
    o.eraseCustomization = Int(a, 7) != 0;
    o.eraseEmbrio = Int(a, 8) != 0;
    o.eraseWholeFlash = Int(a, 9) != 0;
    o.reset = Int(a, 10) != 0;
    o.startAddress = Unsigned(a, 11);
    // Arguments 13 and 14, the two reserved ones, are accepted but not read.
    o.cpuFamily = FamilyOfAutomationCpuType(Unsigned(a, 12));
    // No argument carries it: the server's "Verify after download" setting does.
    o.verify = c.Settings().verify;
    // The short signature has 15 arguments and the extended one 23, so the size alone tells the
    // setters apart. Indexes 15 to 22 exist only in the extended call.
    if (a.size() > 15) {
        o.doNotSendTerminalData = Bool(a, 15);
        o.downloadPlace = Int(a, 16);
        o.upload = Bool(a, 17);
        o.uploadDirectory = Text(a, 18);
        o.uploadFileName = Text(a, 19);
        o.uploadWhole = Bool(a, 20);
        o.uploadStartAddress = Unsigned(a, 21);
        o.uploadSize = Unsigned(a, 22);
    }
    // The manager gets the options before the controller is told that the client stored them. The
    // port name is built as in Port(): number 3 gives "COM3".
    Jobs(c).SetOptions(o);
    c.ClientStoredOptions("COM" + std::to_string(o.portNumber));
    return {};
}

// Runs after the reply went out: the caller learns that its call arrived.
void Later(AppController& c, void (AppController::*action)()) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&c, action] { (c.*action)(); }, Qt::QueuedConnection);
}

constexpr const char* kPort = "nPortNumber";
// One name for each letter of the signature in the same order: 15 here, 23 in the extended list. A
// change to a signature needs the same change here.
constexpr const char* kOptionArguments =
    "nPortNumber nSpeed strDirectory strBinaries pstrEeproms strCusfiles bEraseObj bEraseCus bEraseEmb "
    "bEraseAll bReset uDownloadAdd uCpuType reserved1 reserved2";
constexpr const char* kExtendedOptionArguments =
    "nPortNumber nSpeed strDirectory strBinaries pstrEeproms strCusfiles bEraseObj bEraseCus bEraseEmb "
    "bEraseAll bReset uDownloadAdd uCpuType reserved1 reserved2 bsetTerminalData uDownloadPlace "
    "bUploadStatus strFileDirectory strFileName bUploadWhole uUploadStartAddress uUploadSize";

}  // namespace

const std::array<AutomationMember, 34> kAutomationMembers{{
    {"show", "", "", "", "Show",
     [](AppController& c, const Args&) {
         c.SetVisible(true);
         return QVariant();
     }},
    {"hide", "", "", "", "Hide",
     [](AppController& c, const Args&) {
         c.SetVisible(false);
         return QVariant();
     }},
    {"terminate", "", "", "", "Terminate",
     [](AppController& c, const Args&) {
         Later(c, &AppController::Terminate);
         return QVariant();
     }},
    {"getVersion", "", "", "s", "Get version", [](AppController& c, const Args&) { return Text(c.ProductVersion()); }},
    {"setDownloadOptionsEx", "iissssiiiiiiiisbibssbii", kExtendedOptionArguments, "", "Set download options Extended",
     StoreOptions},
    {"setDownloadOptions", "iissssiiiiiiiis", kOptionArguments, "", "Set download options", StoreOptions},
    {"setIntExtOption", "isi", "nPortNumber strName nValue", "", "Set integer option",
     [](AppController& c, const Args& a) {
         Jobs(c).SetIntParam(Port(a), Text(a, 1), Int(a, 2));
         return QVariant();
     }},
    {"setStrExtOption", "iss", "nPortNumber strName strValue", "", "Set string option",
     [](AppController& c, const Args& a) {
         Jobs(c).SetStrParam(Port(a), Text(a, 1), Text(a, 2));
         return QVariant();
     }},
    {"start", "i", kPort, "", "Start",
     [](AppController& c, const Args& a) {
         c.StartDownload(Port(a), false);
         return QVariant();
     }},
    {"stop", "i", kPort, "", "Stop",
     [](AppController& c, const Args& a) {
         Jobs(c).Stop(Port(a));
         return QVariant();
     }},
    {"isBootOk", "i", kPort, "i", "Is downloader connected?",
     [](AppController& c, const Args& a) { return QVariant(Jobs(c).IsBootOk(Port(a)) ? 1 : 0); }},
    {"isDownloadOver", "i", kPort, "i", "Is download over?",
     [](AppController& c, const Args& a) { return QVariant(Jobs(c).IsOver(Port(a)) ? 1 : 0); }},
    {"getFlashName", "i", kPort, "s", "Get flash name",
     [](AppController& c, const Args& a) { return Text(Jobs(c).FlashName(Port(a))); }},
    {"getFlashId", "i", kPort, "i", "Get flash id",
     [](AppController& c, const Args& a) { return QVariant(Jobs(c).FlashId(Port(a))); }},
    {"getFlashSize", "i", kPort, "i", "Get flash size",
     [](AppController& c, const Args& a) { return QVariant(Jobs(c).FlashSize(Port(a))); }},
    {"getRamSize", "i", kPort, "i", "Get RAM size",
     [](AppController& c, const Args& a) { return QVariant(Jobs(c).RamSize(Port(a))); }},
    {"getProgress", "i", kPort, "i", "Get progress",
     [](AppController& c, const Args& a) { return QVariant(Jobs(c).Progress(Port(a))); }},
    {"getErrorCode", "i", kPort, "i", "Get error code",
     [](AppController& c, const Args& a) { return QVariant(c.LastErrorCode(Int(a, 0))); }},
    {"getErrorMsg", "i", kPort, "s", "Get error message",
     [](AppController& c, const Args& a) { return Text(c.LastResultLine(Int(a, 0))); }},
    {"translateErrCode", "i", "nErrorCode", "s", "Translate error code",
     [](AppController&, const Args& a) { return Text(MessageOf(Int(a, 0))); }},
    {"hasIntOption", "is", "nPortNumber name", "i", "Query integer variable",
     [](AppController& c, const Args& a) { return QVariant(Jobs(c).HasIntVariable(Port(a), Text(a, 1)) ? 1 : 0); }},
    {"getIntOption", "is", "nPortNumber name", "i", "Get integer variable value",
     [](AppController& c, const Args& a) {
         std::int32_t value = -1;
         if (!Jobs(c).GetIntVariable(Port(a), Text(a, 1), value)) value = -1;
         return QVariant(value);
     }},
    {"hasStrOption", "is", "nPortNumber name", "i", "Query string variable",
     [](AppController& c, const Args& a) { return QVariant(Jobs(c).HasStrVariable(Port(a), Text(a, 1)) ? 1 : 0); }},
    {"getStrOption", "is", "nPortNumber name", "s", "Get string variable value",
     [](AppController& c, const Args& a) {
         std::string value;
         if (!Jobs(c).GetStrVariable(Port(a), Text(a, 1), value)) value.clear();
         return Text(value);
     }},
    {"defineStartPlugin", "is", "nPortNumber strFilePath", "i", "Define a startup plugin",
     [](AppController& c, const Args& a) {
         if (Jobs(c).IsBusy(Port(a))) return QVariant(0);
         Jobs(c).DefineStartPlugin(Port(a), Text(a, 1));
         return QVariant(1);
     }},
    {"startWaitingDownload", "i", kPort, "", "Start a waiting download (does not stop itself)",
     [](AppController& c, const Args& a) {
         Jobs(c).SetWaiting(Port(a));
         c.StartDownload(Port(a), false);
         return QVariant();
     }},
    {"setResetDelay", "ii", "nPortNumber nDelayMillis", "", "Configure delay after the reset following the download",
     [](AppController& c, const Args& a) {
         Jobs(c).SetResetDelay(Port(a), Int(a, 1));
         return QVariant();
     }},
    {"getPackageIntOptions", "s", "strPackagePath", "s", "Get package's integer options",
     [](AppController&, const Args& a) { return Text(IntegerOptionNames(Text(a, 0), PackageOptionScan())); }},
    {"getPackageStrOptions", "s", "strPackagePath", "s", "Get package's string options",
     [](AppController&, const Args& a) { return Text(StringOptionNames(Text(a, 0), PackageOptionScan())); }},
    {"scanPackage", "s", "strPackagePath", "s", "Check a package",
     [](AppController&, const Args& a) { return Text(PackageSummary(Text(a, 0))); }},
    {"scanQpb", "s", "strQpbPath", "s", "Check a packed binary (qpb)",
     [](AppController&, const Args& a) { return Text(QpbSummary(Text(a, 0))); }},
    {"isThereMsg", "i", kPort, "i", "Check if a message has been sent",
     [](AppController& c, const Args& a) { return QVariant(Jobs(c).HasMessage(Port(a)) ? 1 : 0); }},
    {"fetchMsg", "i", kPort, "s", "Get oldest available message",
     [](AppController& c, const Args& a) { return Text(Jobs(c).FetchMessage(Port(a))); }},
    {"makePersistent", "", "", "", "Do not exit when no more clients",
     [](AppController& c, const Args&) {
         c.MakePersistent();
         return QVariant();
     }},
}};

// The identifier may come straight from a client, so the range is tested before the subtraction
// and cast: 1 gives "show", 34 gives "makePersistent", while 0, 35 and negative numbers give
// nullptr.
const AutomationMember* MemberById(int id) {
    if (id < 1 || id > static_cast<int>(kAutomationMembers.size())) return nullptr;
    return &kAutomationMembers[static_cast<std::size_t>(id - 1)];
}

// The comparison is exact and case-sensitive, so "Start" does not find "start".
const AutomationMember* MemberByName(const QString& name) {
    for (const AutomationMember& member : kAutomationMembers)
        if (name == QLatin1String(member.name)) return &member;
    // The name belongs to no row, and the caller has to test for that before using the result.
    return nullptr;
}

}  // namespace ostrel
