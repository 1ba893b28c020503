/*
 * Loads the banner picture from the program directory and wraps it in a Splash; a picture Qt
 * cannot load gives no banner, not an error.
 */
#include "classic/ui/ClassicSplash.h"

#include <QPixmap>

namespace ostrel::classic {

std::unique_ptr<Splash> NewClassicSplash(const std::string& directory, const std::string& productName,
                                         const std::string& productVersion) {
    const QPixmap picture(QString::fromStdString(directory + "/" + kSplashFileName));
    if (picture.isNull()) return nullptr;
    return std::make_unique<Splash>(picture, productName, productVersion);
}

}  // namespace ostrel::classic
