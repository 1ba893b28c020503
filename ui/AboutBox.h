// The About box: product name, version and build date.
#pragma once

#include <QDialog>
#include <string>

namespace ostrel {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    // `buildDateLabel` names the build date's field.
    AboutBox(QWidget* parent, const std::string& productName, const std::string& productVersion,
             const char* buildDateLabel = "Build Date :");
};

}  // namespace ostrel
