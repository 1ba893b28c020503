#include "ui/GeneralPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "settings/AppSettings.h"

namespace ostrel {
namespace {

QGroupBox* Group(const char* title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    new QVBoxLayout(group);
    return group;
}

}  // namespace

GeneralPage::GeneralPage(AppSettings& settings) : SettingsPage(settings, kHelpContext) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(Check(1026, "AutoStart", &AppSettings::autoStart), 0, 0);
    layout->addWidget(Check(1031, "AutoQuit", &AppSettings::autoQuit), 1, 0);
    layout->addWidget(Check(1008, "Do not display startup banner", &AppSettings::noBanner), 2, 0);
    layout->addWidget(Check(1127, "Vigil awareness", &AppSettings::vigilAwareness), 3, 0);

    QGroupBox* display = Group("Display On Startup", this);
    int mode = kDisplayNormal;
    for (auto [number, text] : {std::pair{1210, "Normal"}, {1211, "Minimize"}, {1212, "Hide"}}) {
        auto* radio = Named(new QRadioButton(text, display), number);
        display_.addButton(radio, mode++);
        display->layout()->addWidget(radio);
    }
    layout->addWidget(display, 0, 1, 4, 1);

    QGroupBox* associations = Group("File extension associations", this);
    for (auto [number, text, setting] :
         {std::tuple{1109, "bin", &AppSettings::binAssociation}, {1112, "qpb", &AppSettings::qpbAssociation},
          {1110, "e2p", &AppSettings::e2pAssociation}, {1111, "cus", &AppSettings::cusAssociation}})
        associations->layout()->addWidget(Check(number, text, setting));
    layout->addWidget(associations, 4, 0);

    QGroupBox* over = Group("When download is over", this);
    over->layout()->addWidget(Check(1027, "Play a beep", &AppSettings::beep));
    over->layout()->addWidget(Check(1125, "Flash window", &AppSettings::flashWindow));
    over->layout()->addWidget(Check(1126, "Raise window", &AppSettings::raiseWindow));
    layout->addWidget(over, 4, 1);
    layout->setRowStretch(5, 1);
}

QCheckBox* GeneralPage::Check(int number, const char* text, bool AppSettings::*setting) {
    auto* box = Named(new QCheckBox(text, this), number);
    checks_.push_back({box, setting});
    return box;
}

void GeneralPage::Refresh() {
    for (const Mapped& check : checks_) check.box->setChecked(settings_.*check.setting);
    if (QAbstractButton* radio = display_.button(settings_.displayOnStartUp)) radio->setChecked(true);
}

void GeneralPage::Store() {
    for (const Mapped& check : checks_) settings_.*check.setting = check.box->isChecked();
    if (display_.checkedId() >= 0) settings_.displayOnStartUp = display_.checkedId();
}

}  // namespace ostrel
