#include "classic/ui/ClassicGeneralPage.h"

#include <QGridLayout>

#include "core/ControlNumbers.h"

namespace ostrel::classic {

namespace general = control::general;

ClassicGeneralPage::ClassicGeneralPage(ClassicSettings& settings) : ClassicPage(settings, kHelpContext) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(Check(general::kAutoStart, "AutoStart", &ClassicSettings::autoStart), 0, 0);
    layout->addWidget(Check(general::kAutoQuit, "AutoQuit", &ClassicSettings::autoQuit), 1, 0);
    layout->addWidget(Check(general::kBeep, "Beep when finished", &ClassicSettings::beep), 2, 0);
    layout->addWidget(Check(general::kNoBanner, "Do not display startup banner", &ClassicSettings::noBanner), 3, 0);
    layout->addWidget(DisplayOnStartup(display_), 0, 1, 4, 1);

    QGroupBox* associations = Group("File extension associations (enabled after quitting)");
    for (auto [number, text, setting] : {std::tuple{general::kBinAssociation, "bin", &ClassicSettings::binAssociation},
                                         {general::kQpbAssociation, "qpb", &ClassicSettings::qpbAssociation},
                                         {general::kE2pAssociation, "e2p", &ClassicSettings::e2pAssociation},
                                         {general::kCusAssociation, "cus", &ClassicSettings::cusAssociation}})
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
