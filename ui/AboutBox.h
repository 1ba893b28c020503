// The About box: product name, version and build date.
#pragma once

#include <QDialog>
#include <string>

namespace ostrel {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(QWidget* parent, const std::string& productName, const std::string& productVersion);
};

}  // namespace ostrel
