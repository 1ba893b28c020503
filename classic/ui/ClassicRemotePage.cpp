#include "classic/ui/ClassicRemotePage.h"

#include "classic/ui/ClassicWindowHost.h"
#include "classic/ui/CpuTypeNames.h"
#include "core/ControlNumbers.h"
#include "ui/HexText.h"

namespace ostrel::classic {
namespace {

namespace remote = control::remote;

const std::vector<RemoteRow> kFields = {
    {remote::kSpeed, "Speed :"},
    {remote::kAddress, "Address :"},
    {remote::kCpu, "CPU :"},
    {remote::kWorkingDir, "Working Dir :"},
    {remote::kBinaries, "Binary :"},
    {remote::kEeproms, "E2p :"},
    {remote::kCustomizations, "Custo :"},
    {remote::kFlashType, "Flash Type :"},
    {remote::kFlashSize, "Flash Size :"},
    {remote::kProgress, "Progress :"},
};
const std::vector<RemoteRow> kFlags = {{remote::kEraseFirmware, "Erase Corvane Binary"},
                                       {remote::kEraseObjects, "Erase Objects"},
                                       {remote::kEraseCustomization, "Erase Customization Files"},
                                       {remote::kEraseWholeFlash, "Erase Whole Flash"},
                                       {remote::kReset, "Reset"}};

RemoteRecordTexts Texts(const ClassicJob& r, const std::optional<ClassicJobDisplay>& running) {
    RemoteRecordTexts texts{
        {QString::fromStdString(r.rate),
         HexText(r.startAddress),
         CpuTypeName(r.cpuType),
         QString::fromStdString(r.workingDirectory),
         RemotePage::Joined(r.binaries),
         RemotePage::Joined(r.eepromFiles),
         RemotePage::Joined(r.customizationFiles),
         {},
         {},
         {}},
        {r.eraseFirmwareBinary, r.eraseObjects, r.eraseCustomizationFiles, r.eraseWholeFlash, r.reset}};
    if (running) {
        texts.fields[7] = QString::fromStdString(running->flashName);
        texts.fields[8] = QString::fromStdString(running->flashSizeText);
        texts.fields[9] = QString::number(running->progress) + " %";
    }
    return texts;
}

}  // namespace

RemotePage* NewClassicRemotePage(ClassicWindowHost& host, QWidget* parent) {
    return new RemotePage(
        kFields, kFlags,
        [&host](const std::string& port) -> std::optional<RemoteRecordTexts> {
            const std::optional<ClassicJob> stored = host.StoredOptions(port);
            if (!stored) return std::nullopt;
            return Texts(*stored, host.JobOn(port));
        },
        parent);
}

}  // namespace ostrel::classic
