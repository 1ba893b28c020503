// The classic General page: start-up behaviour, the end-of-download beep
// and the file associations. Each control maps one setting.
#pragma once

#include <QButtonGroup>

#include "classic/ui/ClassicPage.h"
#include "ui/MappedChecks.h"

namespace ostrel::classic {

class ClassicGeneralPage : public ClassicPage {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 0x20067;
    explicit ClassicGeneralPage(ClassicSettings& settings);
    void Refresh() override;
    void Store() override;

private:
    QCheckBox* Check(int number, const char* text, bool ClassicSettings::*setting) {
        return checks_.Add(Named(new QCheckBox(text, this), number), setting);
    }

    MappedChecks<ClassicSettings> checks_;
    QButtonGroup display_;
};

}  // namespace ostrel::classic
