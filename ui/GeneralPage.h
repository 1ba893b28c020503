// The General page: start-up behaviour, file associations and what happens
// when a download is over. Each control maps one setting.
#pragma once

#include <QButtonGroup>

#include "settings/AppSettings.h"
#include "ui/MappedChecks.h"
#include "ui/SettingsPage.h"

namespace ostrel {

class GeneralPage : public SettingsPage {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 0x20067;
    explicit GeneralPage(AppSettings& settings);
    void Refresh() override;
    void Store() override;

private:
    QCheckBox* Check(int number, const char* text, bool AppSettings::*setting) {
        return checks_.Add(Named(new QCheckBox(text, this), number), setting);
    }

    MappedChecks<AppSettings> checks_;
    QButtonGroup display_;
};

}  // namespace ostrel
