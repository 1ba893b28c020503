#include "ui/ClientOptionsPage.h"

#include "core/ClientOptionRecords.h"
#include "core/ControlNumbers.h"
#include "link/cpu/CpuFamilies.h"

namespace ostrel {
namespace {

namespace remote = control::remote;

const std::vector<RemoteRow> kFields = {{remote::kSpeed, "Speed :"},
                                        {remote::kAddress, "Address :"},
                                        {remote::kCpu, "CPU :"},
                                        {remote::kWorkingDir, "Working Dir :"},
                                        {remote::kBinaries, "Binary :"},
                                        {remote::kEeproms, "E2p :"},
                                        {remote::kCustomizations, "Custo :"}};
const std::vector<RemoteRow> kFlags = {{remote::kEraseObjects, "Erase Objects"},
                                       {remote::kEraseCustomization, "Erase Customization Files"},
                                       {remote::kEraseWholeFlash, "Erase Whole Flash"},
                                       {remote::kReset, "Reset"},
                                       {remote::kEraseApplication, "Erase Embrio"}};

// The seven texts must follow the order of kFields and the five flags that of kFlags, or values
// appear under the wrong titles. An address of 0x1000 is shown as "0x00001000".
RemoteRecordTexts Texts(const DownloadOptions& r) {
    const std::string_view cpu = DescriptionOf(r.cpuFamily);
    // A string_view need not end in a null character, so the CPU text is passed with its length.
    return {{QString::fromStdString(r.rate), QString::asprintf("0x%08X", r.startAddress),
             QString::fromUtf8(cpu.data(), static_cast<qsizetype>(cpu.size())), QString::fromStdString(r.workingDir),
             RemotePage::Joined(r.binFiles), RemotePage::Joined(r.eepromFiles), RemotePage::Joined(r.cusFiles)},
            {r.eraseObjects, r.eraseCustomization, r.eraseWholeFlash, r.reset, r.eraseEmbrio}};
}

}  // namespace

RemotePage* NewClientOptionsPage(ClientOptionRecords& records, QWidget* parent) {
    return new RemotePage(
        kFields, kFlags,
        [&records](const std::string& port) -> std::optional<RemoteRecordTexts> {
            if (port == "COM255") return Texts(records.DefaultRecord());
            if (const DownloadOptions* record = records.Find(port)) return Texts(*record);
            return std::nullopt;
        },
        parent);
}

}  // namespace ostrel
