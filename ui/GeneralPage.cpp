#include "ui/GeneralPage.h"

#include <QGridLayout>

#include "core/ControlNumbers.h"

namespace ostrel {

namespace general = control::general;

GeneralPage::GeneralPage(AppSettings& settings) : SettingsPage(settings, kHelpContext) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(Check(general::kAutoStart, "AutoStart", &AppSettings::autoStart), 0, 0);
    layout->addWidget(Check(general::kAutoQuit, "AutoQuit", &AppSettings::autoQuit), 1, 0);
    layout->addWidget(Check(general::kNoBanner, "Do not display startup banner", &AppSettings::noBanner), 2, 0);
    layout->addWidget(Check(general::kVigilAwareness, "Vigil awareness", &AppSettings::vigilAwareness), 3, 0);
    layout->addWidget(DisplayOnStartup(display_), 0, 1, 4, 1);

    QGroupBox* associations = Group("File extension associations");
    for (auto [number, text, setting] : {std::tuple{general::kBinAssociation, "bin", &AppSettings::binAssociation},
                                         {general::kQpbAssociation, "qpb", &AppSettings::qpbAssociation},
                                         {general::kE2pAssociation, "e2p", &AppSettings::e2pAssociation},
                                         {general::kCusAssociation, "cus", &AppSettings::cusAssociation}})
        associations->layout()->addWidget(Check(number, text, setting));
    layout->addWidget(associations, 4, 0);

    QGroupBox* over = Group("When download is over");
    over->layout()->addWidget(Check(general::kBeep, "Play a beep", &AppSettings::beep));
    over->layout()->addWidget(Check(general::kFlashWindow, "Flash window", &AppSettings::flashWindow));
    over->layout()->addWidget(Check(general::kRaiseWindow, "Raise window", &AppSettings::raiseWindow));
    layout->addWidget(over, 4, 1);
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
