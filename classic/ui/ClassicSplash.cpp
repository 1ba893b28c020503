#include "classic/ui/ClassicSplash.h"

#include <QPixmap>
#include <filesystem>

#include "app/Environment.h"
#include "settings/InstallLayout.h"

namespace ostrel::classic {

std::vector<std::string> SplashDirectories(const std::string& programDirectory) {
    const std::filesystem::path own = std::filesystem::path(ProgramPath()).parent_path();
    return {programDirectory, own.string(), DataDirectory("ostrel-classic")};
}

std::unique_ptr<Splash> NewClassicSplash(const std::vector<std::string>& directories, const std::string& productName,
                                         const std::string& productVersion) {
    for (const std::string& directory : directories) {
        const QPixmap picture(QString::fromStdString(directory + "/" + kSplashFileName));
        if (!picture.isNull()) return std::make_unique<Splash>(picture, productName, productVersion);
    }
    return nullptr;
}

}  // namespace ostrel::classic
