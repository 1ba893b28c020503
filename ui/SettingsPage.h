// A page of the main window's sheet: it copies the settings into its
// controls (Refresh) and its controls back into the settings (Store).
#pragma once

#include <QWidget>

namespace ostrel {

struct AppSettings;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(AppSettings& settings, int helpContext) : settings_(settings), helpContext_(helpContext) {}

    virtual void Refresh() = 0;
    virtual void Store() = 0;
    // The page's help context number.
    int HelpContext() const { return helpContext_; }

protected:
    // A child control named by its number.
    template <typename Control>
    Control* Named(Control* control, int number) {
        control->setObjectName(QString::number(number));
        return control;
    }

    AppSettings& settings_;

private:
    int helpContext_;
};

}  // namespace ostrel
