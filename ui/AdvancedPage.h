// The Advanced page: where the download goes (flash or RAM), whole-flash
// erase, the download start address and the upload of flash into a file.
// Its switches enable and disable controls here and on the Download page.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/SettingsPage.h"

namespace ostrel {

class DownloadPage;

class AdvancedPage : public SettingsPage {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 0x20089;
    static constexpr const char* kBrowseTitle = "Select a directory for upload file ";

    AdvancedPage(AppSettings& settings, DownloadPage& downloadPage);
    void Refresh() override;
    void Store() override;

private:
    void OnPlace(int place);
    void OnUpload();
    void OnWholeFlash();
    void OnEraseWholeFlash();
    QLineEdit* Edit(int number);

    DownloadPage& downloadPage_;
    QButtonGroup place_;
    QRadioButton* flash_;
    QRadioButton* externalRam_;
    QRadioButton* internalRam_;
    QCheckBox* noTerminalData_;
    QCheckBox* eraseWholeFlash_;
    QCheckBox* verify_;
    QCheckBox* stationMode_;
    QLineEdit* startAddress_;
    QCheckBox* upload_;
    QCheckBox* uploadWhole_;
    QLineEdit* uploadDirectory_;
    QPushButton* browse_;
    QLineEdit* uploadFileName_;
    QLineEdit* uploadStart_;
    QLineEdit* uploadSize_;
};

}  // namespace ostrel
