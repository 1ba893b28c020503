/*
 * Supplies the shared RemotePage with its row labels and with a function that builds the texts of
 * one port. The function joins the options stored for that port with the live figures of a job on
 * it, if there is one.
 */
#include "classic/ui/ClassicRemotePage.h"

#include "classic/ui/ClassicWindowHost.h"
#include "classic/ui/CpuTypeNames.h"
#include "ui/HexText.h"

namespace ostrel::classic {
namespace {

// Texts fills its values by position, so this order and that of kFlags must match the lists built
// there.
const std::vector<RemoteRow> kFields = {
    {1007, "Speed :"}, {1117, "Address :"},     {1114, "CPU :"},        {1008, "Working Dir :"},
    {1010, "Binary :"}, {1009, "E2p :"},        {1019, "Custo :"},      {1122, "Flash Type :"},
    {1123, "Flash Size :"}, {1124, "Progress :"},
};
const std::vector<RemoteRow> kFlags = {{1125, "Erase Corvane Binary"}, {1013, "Erase Objects"},
                                       {1021, "Erase Customization Files"}, {1014, "Erase Whole Flash"},
                                       {1011, "Reset"}};

RemoteRecordTexts Texts(const ClassicJob& r, const std::optional<ClassicJobDisplay>& running) {
    RemoteRecordTexts texts{
        {QString::fromStdString(r.rate), HexText(r.startAddress), CpuTypeName(r.cpuType),
         QString::fromStdString(r.workingDirectory), RemotePage::Joined(r.binaries),
         RemotePage::Joined(r.eepromFiles), RemotePage::Joined(r.customizationFiles), {}, {}, {}},
        {r.eraseFirmwareBinary, r.eraseObjects, r.eraseCustomizationFiles, r.eraseWholeFlash, r.reset}};
    // Rows 7 to 9 stay empty unless a job runs; a progress of 42 then shows as "42 %".
    if (running) {
        texts.fields[7] = QString::fromStdString(running->flashName);
        texts.fields[8] = QString::fromStdString(running->flashSizeText);
        texts.fields[9] = QString::number(running->progress) + " %";
    }
    return texts;
}

}  // namespace

RemotePage* NewClassicRemotePage(ClassicWindowHost& host, QWidget* parent) {
    // The page keeps this function and its reference to the host, so the host must outlive the
    // page. Without stored options nothing is returned, even if a job runs on the port.
    return new RemotePage(kFields, kFlags, [&host](const std::string& port) -> std::optional<RemoteRecordTexts> {
        const std::optional<ClassicJob> stored = host.StoredOptions(port);
        if (!stored) return std::nullopt;
        return Texts(*stored, host.JobOn(port));
    }, parent);
}

}  // namespace ostrel::classic
