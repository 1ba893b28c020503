#include "classic/ui/ClassicGeneralPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ostrel::classic {
namespace {

QGroupBox* Group(const char* title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    new QVBoxLayout(group);
    return group;
}

}  // namespace

ClassicGeneralPage::ClassicGeneralPage(ClassicSettings& settings) : ClassicPage(settings, kHelpContext) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(Check(1026, "AutoStart", &ClassicSettings::autoStart), 0, 0);
    layout->addWidget(Check(1031, "AutoQuit", &ClassicSettings::autoQuit), 1, 0);
    layout->addWidget(Check(1027, "Beep when finished", &ClassicSettings::beep), 2, 0);
    layout->addWidget(Check(1008, "Do not display startup banner", &ClassicSettings::noBanner), 3, 0);

    QGroupBox* display = Group("Display On Startup", this);
    int mode = 0;
    for (auto [number, text] : {std::pair{1210, "Normal"}, {1211, "Minimize"}, {1212, "Hide"}}) {
        auto* radio = Named(new QRadioButton(text, display), number);
        display_.addButton(radio, mode++);
        display->layout()->addWidget(radio);
    }
    layout->addWidget(display, 0, 1, 4, 1);

    QGroupBox* associations = Group("File extension associations (enabled after quitting)", this);
    for (auto [number, text, setting] : {std::tuple{1109, "bin", &ClassicSettings::binAssociation},
                                         {1112, "qpb", &ClassicSettings::qpbAssociation},
                                         {1110, "e2p", &ClassicSettings::e2pAssociation},
                                         {1111, "cus", &ClassicSettings::cusAssociation}})
        associations->layout()->addWidget(Check(number, text, setting));
    layout->addWidget(associations, 4, 0, 1, 2);
    layout->setRowStretch(5, 1);
}

QCheckBox* ClassicGeneralPage::Check(int number, const char* text, bool ClassicSettings::*setting) {
    auto* box = Named(new QCheckBox(text, this), number);
    checks_.push_back({box, setting});
    return box;
}

void ClassicGeneralPage::Refresh() {
    for (const Mapped& check : checks_) check.box->setChecked(settings_.*check.setting);
    if (QAbstractButton* radio = display_.button(settings_.displayOnStartUp)) radio->setChecked(true);
}

void ClassicGeneralPage::Store() {
    for (const Mapped& check : checks_) settings_.*check.setting = check.box->isChecked();
    if (display_.checkedId() >= 0) settings_.displayOnStartUp = display_.checkedId();
}

}  // namespace ostrel::classic
