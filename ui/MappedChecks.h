// Check boxes of a page that each show and store one flag of a settings
// record.
#pragma once

#include <QCheckBox>
#include <vector>

namespace ostrel {

template <typename Settings>
class MappedChecks {
public:
    QCheckBox* Add(QCheckBox* box, bool Settings::*setting) {
        checks_.push_back({box, setting});
        return box;
    }
    void Show(const Settings& settings) const {
        for (const Mapped& check : checks_) check.box->setChecked(settings.*check.setting);
    }
    void Store(Settings& settings) const {
        for (const Mapped& check : checks_) settings.*check.setting = check.box->isChecked();
    }

private:
    struct Mapped {
        QCheckBox* box;
        bool Settings::*setting;
    };
    std::vector<Mapped> checks_;
};

}  // namespace ostrel
