/*
 * Ties each check box to one bool of the settings through a member pointer, so that Refresh and
 * Store handle the boxes as a group. The start-up display choice is a radio group whose button ids
 * are the stored values.
 */
#include "classic/ui/ClassicGeneralPage.h"

#include <QGridLayout>

namespace ostrel::classic {

ClassicGeneralPage::ClassicGeneralPage(ClassicSettings& settings) : ClassicPage(settings, kHelpContext) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(Check(1026, "AutoStart", &ClassicSettings::autoStart), 0, 0);
    layout->addWidget(Check(1031, "AutoQuit", &ClassicSettings::autoQuit), 1, 0);
    layout->addWidget(Check(1027, "Beep when finished", &ClassicSettings::beep), 2, 0);
    layout->addWidget(Check(1008, "Do not display startup banner", &ClassicSettings::noBanner), 3, 0);
    // The radio group stands beside the four boxes and spans their rows.
    layout->addWidget(DisplayOnStartup(display_), 0, 1, 4, 1);

    QGroupBox* associations = Group("File extension associations (enabled after quitting)");
    // Each tuple holds a control number, its text and the setting it maps; a new association needs
    // just another tuple.
    for (auto [number, text, setting] : {std::tuple{1109, "bin", &ClassicSettings::binAssociation},
                                         {1112, "qpb", &ClassicSettings::qpbAssociation},
                                         {1110, "e2p", &ClassicSettings::e2pAssociation},
                                         {1111, "cus", &ClassicSettings::cusAssociation}})
        associations->layout()->addWidget(Check(number, text, setting));
    layout->addWidget(associations, 4, 0, 1, 2);
    layout->setRowStretch(5, 1);
}

void ClassicGeneralPage::Refresh() {
    checks_.Show(settings_);
    // A stored value without a matching button leaves the radios as they are.
    if (QAbstractButton* radio = display_.button(settings_.displayOnStartUp)) radio->setChecked(true);
}

void ClassicGeneralPage::Store() {
    checks_.Store(settings_);
    // An id of -1 means that no radio is checked, and the setting is kept.
    if (display_.checkedId() >= 0) settings_.displayOnStartUp = display_.checkedId();
}

}  // namespace ostrel::classic
