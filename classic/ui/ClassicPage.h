// A page of the classic window's sheet: a SheetPage on the classic settings.
#pragma once

#include "classic/app/ClassicSettings.h"
#include "ui/SheetPage.h"

namespace ostrel::classic {

class ClassicPage : public SheetPage {
    Q_OBJECT
public:
    ClassicPage(ClassicSettings& settings, int helpContext) : SheetPage(helpContext), settings_(settings) {}

protected:
    ClassicSettings& settings_;
};

}  // namespace ostrel::classic
