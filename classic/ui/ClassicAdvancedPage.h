// The classic Advanced page: where the download goes (flash or RAM),
// whole-flash erase, Send FF, terminal data, the download start address,
// the CPU type, and the upload of a flash region into a file after the
// download. Its switches enable and disable controls here and on the
// Download page.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "classic/ui/ClassicPage.h"
#include "ui/UploadGroup.h"

namespace ostrel::classic {

class ClassicDownloadPage;

class ClassicAdvancedPage : public ClassicPage {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 0x20089;
    static constexpr const char* kBrowseTitle = "Select a directory for upload file";

    ClassicAdvancedPage(ClassicSettings& settings, ClassicDownloadPage& downloadPage);
    void Refresh() override;
    void Store() override;

private:
    void OnPlace(int place);
    void ApplyEnabling();
    void OnEraseWholeFlash();

    ClassicDownloadPage& downloadPage_;
    QButtonGroup place_;
    QRadioButton* flash_;
    QRadioButton* externalRam_;
    QRadioButton* internalRam_;
    QCheckBox* eraseWholeFlash_;
    QCheckBox* sendFF_;
    QCheckBox* noTerminalData_;
    QCheckBox* stationMode_;
    QLineEdit* startAddress_;
    QComboBox* cpuType_;
    UploadGroup* upload_;
};

}  // namespace ostrel::classic
