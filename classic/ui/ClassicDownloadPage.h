// The classic Download page: the working directory with its recent list,
// the binaries, EEPROM and customization files chosen from it, the port,
// the rate, the erase options and the reset after the download.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <string>

#include "classic/ui/ClassicPage.h"

namespace ostrel {
class WorkingDirBox;
}

namespace ostrel::classic {

class ClassicDownloadPage : public ClassicPage {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 0x20088;
    static constexpr const char* kBrowseTitle = "Select a directory for files to download";

    // `moduleDir` holds the port map that the port list comes from.
    ClassicDownloadPage(ClassicSettings& settings, std::string moduleDir);
    void Refresh() override;
    void Store() override;

    // Calls of the Advanced page.
    void SetEraseObjectsEnabled(bool on);
    void SetFlashPlace(bool isFlash);

    // Makes `dir` the working directory as Enter does: refills the lists
    // and enters it into the recent list.
    void ChooseWorkingDir(const QString& dir);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillLists();
    QString OpenWorkingDir(const QString& dir);

    std::string moduleDir_;
    bool flashPlace_ = true;
    WorkingDirBox* workingDir_;
    QListWidget* binaries_;
    QListWidget* eeproms_;
    QListWidget* customizations_;
    QComboBox* port_;
    QComboBox* rate_;
    QCheckBox* eraseFirmware_;
    QCheckBox* eraseObjects_;
    QCheckBox* eraseCustomization_;
    QCheckBox* reset_;
};

}  // namespace ostrel::classic
