// Opening firmware files with ostrel from the desktop, the freedesktop way:
// a shared-mime-info package per extension under $XDG_DATA_HOME/mime, the
// program's desktop file under $XDG_DATA_HOME/applications, and the default
// application in $XDG_CONFIG_HOME/mimeapps.list. Unregistering removes only
// what is ostrel's own and gives back the default it replaced.
#pragma once

#include <span>
#include <string>
#include <utility>

namespace ostrel {

struct AppSettings;

// Whose associations these are. Each program has its own desktop file and
// MIME packages (named after `id`), so that one registers and removes only
// its own; the MIME types of the extensions are shared.
struct AssociationOwner {
    const char* id;    // "ostrel": ostrel.desktop, ostrel-bin.xml, ...
    const char* name;  // the desktop file's Name
};
inline constexpr AssociationOwner kOstrelAssociations{"ostrel", "Ostrel"};

class CGCFileTypeAccess {
public:
    // `extension` without the dot; `programPath` absolute.
    CGCFileTypeAccess(std::string extension, const std::string& productName, std::string programPath,
                      AssociationOwner owner = kOstrelAssociations);

    // Each returns whether it changed anything.
    bool Register() const;
    bool Unregister() const;

    const std::string& MimeType() const { return mimeType_; }

private:
    std::string extension_;
    std::string documentType_;  // product name + "." + extension
    std::string mimeType_;
    std::string programPath_;
    AssociationOwner owner_;
};

// Registers or unregisters each extension after its setting: bin, qpb (with
// qpk, the package archives), e2p, cus. Failures are ignored: the program
// works without its associations.
void ApplyAssociations(const AppSettings& settings, const std::string& productName, const std::string& programPath);

// The same for any program: each extension with whether it is associated.
using Association = std::pair<const char*, bool>;
void ApplyAssociations(std::span<const Association> extensions, const AssociationOwner& owner,
                       const std::string& productName, const std::string& programPath);

}  // namespace ostrel
