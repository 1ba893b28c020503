// The Upload group of an Advanced page: "Enable", the directory with its
// folder browser, the file name, the start address and the size, and in
// ostrel "Whole flash". The page decides which fields are enabled when.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace ostrel {

class UploadGroup : public QGroupBox {
    Q_OBJECT
public:
    UploadGroup(QWidget* parent, const char* browseTitle, bool wholeFlashBox);

    QCheckBox* Enable() const { return enable_; }
    QCheckBox* WholeFlash() const { return wholeFlash_; }  // null without the box
    QLineEdit* Directory() const { return directory_; }
    QPushButton* BrowseButton() const { return browse_; }
    QLineEdit* FileName() const { return fileName_; }
    QLineEdit* StartAddress() const { return start_; }
    QLineEdit* Size() const { return size_; }

private:
    void Browse();
    QLineEdit* Edit(int number);

    const char* browseTitle_;
    QCheckBox* enable_;
    QCheckBox* wholeFlash_ = nullptr;
    QLineEdit* directory_;
    QPushButton* browse_;
    QLineEdit* fileName_;
    QLineEdit* start_;
    QLineEdit* size_;
};

}  // namespace ostrel
