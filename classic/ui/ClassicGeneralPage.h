// The classic General page: start-up behaviour, the end-of-download beep
// and the file associations. Each control maps one setting.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <vector>

#include "classic/ui/ClassicPage.h"

namespace ostrel::classic {

class ClassicGeneralPage : public ClassicPage {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 0x20067;
    explicit ClassicGeneralPage(ClassicSettings& settings);
    void Refresh() override;
    void Store() override;

private:
    QCheckBox* Check(int number, const char* text, bool ClassicSettings::*setting);

    struct Mapped {
        QCheckBox* box;
        bool ClassicSettings::*setting;
    };
    std::vector<Mapped> checks_;
    QButtonGroup display_;
};

}  // namespace ostrel::classic
