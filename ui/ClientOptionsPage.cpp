/*
 * Supplies a RemotePage with its row titles, its flag titles and a function that looks up a port's
 * record and turns it into display texts. The page itself knows nothing of DownloadOptions; the
 * tables and Texts are tied together only by position.
 */
#include "ui/ClientOptionsPage.h"

#include "core/ClientOptionRecords.h"
#include "link/cpu/CpuFamilies.h"

namespace ostrel {
namespace {

const std::vector<RemoteRow> kFields = {{1007, "Speed :"},       {1117, "Address :"}, {1114, "CPU :"},
                                        {1008, "Working Dir :"}, {1010, "Binary :"},  {1009, "E2p :"},
                                        {1019, "Custo :"}};
const std::vector<RemoteRow> kFlags = {{1013, "Erase Objects"}, {1021, "Erase Customization Files"},
                                       {1014, "Erase Whole Flash"}, {1011, "Reset"}, {1121, "Erase Embrio"}};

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
    // The function captures `records` by reference, so they must outlive the page that calls it.
    return new RemotePage(kFields, kFlags, [&records](const std::string& port) -> std::optional<RemoteRecordTexts> {
        // This port name is answered with the default record before Find is tried. Another port
        // without a record gives nullopt.
        if (port == "COM255") return Texts(records.DefaultRecord());
        if (const DownloadOptions* record = records.Find(port)) return Texts(*record);
        return std::nullopt;
    }, parent);
}

}  // namespace ostrel
