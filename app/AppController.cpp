#include "app/AppController.h"

#include "app/Environment.h"

namespace ostrel {
namespace {

AppController* current = nullptr;

constexpr int kShutdownClientCount = 65535;

}  // namespace

AppController::AppController(AppView& view, std::string moduleDir, CommandLineParser commandLine,
                             AutomationServer* server)
    : view_(view),
      server_(server),
      commandLine_(std::move(commandLine)),
      moduleDir_(std::move(moduleDir)),
      iniPath_(moduleDir_ + "/" + kSettingsFileName) {
    current = this;
}

AppController::~AppController() {
    if (current == this) current = nullptr;
}

AppController* AppController::Current() { return current; }

std::string AppController::Caption() const {
    return productName_ + " V. " + productVersion_;
}

bool AppController::InitInstance() {
    settings_.ResetToDefaults();
    const VersionInfo version = ReadVersionInfo();
    productName_ = version.productName;
    productVersion_ = version.productVersion;
    settings_.Load(iniPath_);

    effects_ = ApplyCommandLine(commandLine_, settings_, moduleDir_);
    if (server_ && effects_.registerServer) server_->Register();
    if (server_ && effects_.unregisterServer) server_->Unregister();

    if (!settings_.noBanner) view_.ShowBanner(productName_, productVersion_);
    view_.Open(Caption(), settings_.displayOnStartUp);
    // The port registry joins here when downloads can run.

    if (effects_.automation) {
        automationMode_ = true;
        if (server_) server_->StartServing();
        view_.SetCaption(Caption() + " - Automation server mode");
    }

    if (!automationMode_) StartRequestedDownloads();

    if (effects_.endAtOnce) {
        Shutdown();
        return false;
    }
    return true;
}

// "-C N" starts N ports at once; otherwise "AutoStart" starts one download.
// A "-C" that is not a positive number starts nothing, AutoStart included.
void AppController::StartRequestedDownloads() {
    const bool wanted = effects_.simultaneous ? effects_.simultaneousPorts > 0 : settings_.autoStart;
    if (!wanted) return;
    // The job threads and the port registry do not exist yet.
    view_.ShowMessage("Downloads are not available in this version: nothing was started.");
}

void AppController::Shutdown() {
    if (shutDown_) return;
    const bool busy = guiDownloadRunning_ || simultaneousMode_ || automationDownloadRunning_;
    if (!quitRequested_ && busy) return;

    view_.StoreInto(settings_);
    if (!automationMode_) {
        std::string error;
        if (!settings_.Save(iniPath_, &error)) {
            view_.ShowWarning("The settings were not saved to \"" + iniPath_ + "\": " + error);
        }
        // The file associations are applied here once the desktop
        // integration exists.
    }
    view_.Close();
    if (automationMode_ && server_) server_->StopServing();

    std::lock_guard lock(clientLock_);
    clientCount_ = kShutdownClientCount;
    shutDown_ = true;
}

}  // namespace ostrel
