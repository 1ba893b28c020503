// A page of ostrel's sheet: a SheetPage on the program's settings.
#pragma once

#include "ui/SheetPage.h"

namespace ostrel {

struct AppSettings;

class SettingsPage : public SheetPage {
    Q_OBJECT
public:
    SettingsPage(AppSettings& settings, int helpContext) : SheetPage(helpContext), settings_(settings) {}

protected:
    AppSettings& settings_;
};

}  // namespace ostrel
