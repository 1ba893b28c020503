// The application controller: start-up, the command line, and the orderly
// shutdown that saves the settings. One instance per process, reachable
// through Current() so that the automation object and the windows find it.
#pragma once

#include <mutex>
#include <string>

#include "app/ApplyCommandLine.h"
#include "app/AppView.h"
#include "app/AutomationServer.h"
#include "app/CommandLineParser.h"
#include "app/settings/AppSettings.h"

namespace ostrel {

class AppController {
public:
    // `server` may be null: registration and serving are then skipped.
    AppController(AppView& view, std::string moduleDir, CommandLineParser commandLine,
                  AutomationServer* server = nullptr);
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    static AppController* Current();

    // The start-up sequence. False when the program must end at once (after
    // "-regserver"/"-unregserver"); the shutdown has then already run.
    bool InitInstance();

    // Saves the settings (outside automation mode) and releases the view.
    // Does nothing while a download runs, unless a quit was requested.
    void Shutdown();

    bool HasShutDown() const { return shutDown_; }
    // The process always ends with 0: results are reported otherwise.
    int ExitCode() const { return 0; }

    AppSettings& Settings() { return settings_; }
    const std::string& ModuleDir() const { return moduleDir_; }
    const std::string& IniPath() const { return iniPath_; }
    const std::string& ProductName() const { return productName_; }
    const std::string& ProductVersion() const { return productVersion_; }
    bool AutomationMode() const { return automationMode_; }
    std::string Caption() const;

    void RequestQuit() { quitRequested_ = true; }

private:
    void StartRequestedDownloads();

    AppView& view_;
    AutomationServer* server_;
    CommandLineParser commandLine_;
    CommandLineEffects effects_;
    AppSettings settings_;
    std::string moduleDir_;
    std::string iniPath_;
    std::string productName_;
    std::string productVersion_;
    bool automationMode_ = false;
    bool guiDownloadRunning_ = false;
    bool automationDownloadRunning_ = false;
    bool simultaneousMode_ = false;
    bool quitRequested_ = false;
    bool shutDown_ = false;

    // Live automation objects; 65535 once shutdown began, so that no later
    // release starts a second one.
    std::mutex clientLock_;
    int clientCount_ = 0;
};

}  // namespace ostrel
