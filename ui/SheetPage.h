// A page of a main window's sheet: it copies its settings into its
// controls (Refresh) and its controls back into the settings (Store). The
// settings record is the derived page's own.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include "core/ControlNumbers.h"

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

    // A group box whose controls stand one under the other.
    QGroupBox* Group(const char* title) {
        auto* group = new QGroupBox(title, this);
        new QVBoxLayout(group);
        return group;
    }

    // "Display On Startup": "Normal", "Minimize", "Hide" as 0, 1, 2 of `ids`.
    QGroupBox* DisplayOnStartup(QButtonGroup& ids) {
        QGroupBox* display = Group("Display On Startup");
        int mode = 0;
        for (auto [number, text] : {std::pair{control::general::kDisplayNormal, "Normal"},
                                    {control::general::kDisplayMinimized, "Minimize"},
                                    {control::general::kDisplayHidden, "Hide"}}) {
            auto* radio = Named(new QRadioButton(text, display), number);
            ids.addButton(radio, mode++);
            display->layout()->addWidget(radio);
        }
        return display;
    }

private:
    int helpContext_;
};

}  // namespace ostrel
