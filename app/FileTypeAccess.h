// Opening firmware files with ostrel from the desktop, the freedesktop way:
// a shared-mime-info package per extension under $XDG_DATA_HOME/mime, the
// program's desktop file under $XDG_DATA_HOME/applications, and the default
// application in $XDG_CONFIG_HOME/mimeapps.list. Unregistering removes only
// what is ostrel's own and gives back the default it replaced.
#pragma once

#include <string>

namespace ostrel {

struct AppSettings;

class CGCFileTypeAccess {
public:
    // `extension` without the dot; `programPath` absolute.
    CGCFileTypeAccess(std::string extension, const std::string& productName, std::string programPath);

    // Each returns whether it changed anything.
    bool Register() const;
    bool Unregister() const;

    const std::string& MimeType() const { return mimeType_; }

private:
    std::string extension_;
    std::string documentType_;  // product name + "." + extension
    std::string mimeType_;
    std::string programPath_;
};

// The desktop file's name: what mimeapps.list names as the default.
inline constexpr const char* kDesktopFileName = "ostrel.desktop";

// Registers or unregisters each extension after its setting: bin, qpb (with
// qpk, the package archives), e2p, cus. Failures are ignored: the program
// works without its associations.
void ApplyAssociations(const AppSettings& settings, const std::string& productName, const std::string& programPath);

}  // namespace ostrel
