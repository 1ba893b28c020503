/*
 * Builds the start-up and after-download options page and moves its values to and from the shared
 * settings. The constructor ties each check box to a flag through checks_, so Refresh and Store
 * handle those boxes in one call. The start-up mode goes through the button ids of display_
 * instead.
 */
#include "ui/GeneralPage.h"

#include <QGridLayout>

namespace ostrel {

GeneralPage::GeneralPage(AppSettings& settings) : SettingsPage(settings, kHelpContext) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(Check(1026, "AutoStart", &AppSettings::autoStart), 0, 0);
    layout->addWidget(Check(1031, "AutoQuit", &AppSettings::autoQuit), 1, 0);
    layout->addWidget(Check(1008, "Do not display startup banner", &AppSettings::noBanner), 2, 0);
    layout->addWidget(Check(1127, "Vigil awareness", &AppSettings::vigilAwareness), 3, 0);
    layout->addWidget(DisplayOnStartup(display_), 0, 1, 4, 1);

    QGroupBox* associations = Group("File extension associations");
    for (auto [number, text, setting] :
         {std::tuple{1109, "bin", &AppSettings::binAssociation}, {1112, "qpb", &AppSettings::qpbAssociation},
          {1110, "e2p", &AppSettings::e2pAssociation}, {1111, "cus", &AppSettings::cusAssociation}})
        associations->layout()->addWidget(Check(number, text, setting));
    layout->addWidget(associations, 4, 0);

    QGroupBox* over = Group("When download is over");
    over->layout()->addWidget(Check(1027, "Play a beep", &AppSettings::beep));
    over->layout()->addWidget(Check(1125, "Flash window", &AppSettings::flashWindow));
    over->layout()->addWidget(Check(1126, "Raise window", &AppSettings::raiseWindow));
    layout->addWidget(over, 4, 1);
    // Row 5 holds no widget and takes the surplus height, so the groups stay at the top.
    layout->setRowStretch(5, 1);
}

void GeneralPage::Refresh() {
    checks_.Show(settings_);
    // Only ids 0 to 2 have a button; for another stored value the selection stays as it was.
    if (QAbstractButton* radio = display_.button(settings_.displayOnStartUp)) radio->setChecked(true);
}

void GeneralPage::Store() {
    checks_.Store(settings_);
    // checkedId() is -1 while no radio is checked, and the stored mode is then kept.
    if (display_.checkedId() >= 0) settings_.displayOnStartUp = display_.checkedId();
}

}  // namespace ostrel
