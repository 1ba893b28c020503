// A page of a main window's sheet: it copies its settings into its
// controls (Refresh) and its controls back into the settings (Store). The
// settings record is the derived page's own.
#pragma once

#include <QWidget>

namespace ostrel {

class SheetPage : public QWidget {
    Q_OBJECT
public:
    explicit SheetPage(int helpContext) : helpContext_(helpContext) {}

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

private:
    int helpContext_;
};

}  // namespace ostrel
