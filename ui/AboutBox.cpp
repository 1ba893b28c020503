#include "ui/AboutBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/ControlNumbers.h"
#include "ui/AppIcon.h"

namespace ostrel {
namespace {

QLineEdit* ReadOnly(QWidget* parent, int number, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    // The number becomes the object name as decimal text, so 1083 gives "1083" and findChild can
    // reach the field by it.
    edit->setObjectName(QString::number(number));
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent, const std::string& productName, const std::string& productVersion,
                   const char* buildDateLabel)
    : QDialog(parent) {
    setObjectName(QString::number(control::kAboutBox));
    const QString name = QString::fromStdString(productName);
    setWindowTitle("About " + name);
    auto* layout = new QFormLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(48, 48));
    layout->addRow(icon, new QLabel("Firmware installation for cellular modules", this));
    layout->addRow(
        ReadOnly(this, control::about::kVersion, name + " Version " + QString::fromStdString(productVersion)));
    // The date the program was built, fixed when it was compiled.
    layout->addRow(buildDateLabel, ReadOnly(this, control::about::kBuildDate, __DATE__));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addRow(buttons);
}

}  // namespace ostrel
