// What the controller shows and asks: implemented by the console and by the
// main window. Everything runs on the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/JobLines.h"

namespace ostrel {

struct AppSettings;

class AppView {
public:
    virtual ~AppView() = default;

    // The start-up banner with product name and version.
    virtual void ShowBanner(const std::string& productName, const std::string& productVersion) = 0;
    // Creates and shows the main view: 0 normal, 1 minimised, 2 hidden.
    virtual void Open(const std::string& caption, int displayOnStartUp) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The detail line: what a job is doing, or how it ended.
    virtual void ShowStatus(const std::string& text) = 0;
    // A message the user acknowledges.
    virtual void ShowMessage(const std::string& text) = 0;
    // A problem outside any job that the user must know about.
    virtual void ShowWarning(const std::string& text) = 0;
    // A yes/no question; false when nobody can answer it.
    virtual bool AskYesNo(const std::string& question) = 0;
    // Copies what the user edited into the settings before they are saved.
    virtual void StoreInto(AppSettings& settings) = 0;
    // Releases the view at shutdown.
    virtual void Close() = 0;

    // The running jobs, refreshed a few times a second.
    virtual void ShowJobs(const std::vector<JobLine>&) {}
    // Takes the job display away before other output follows.
    virtual void ClearJobs() {}
    // The end-of-job beep.
    virtual void Beep() {}

    // The window download started: the view follows it until EndMonitoring.
    virtual void BeginMonitoring() {}
    virtual void EndMonitoring() {}
    // Enables or disables the Start/Abort action.
    virtual void EnableStart(bool) {}
    // The end of a window download calls the user back: flash the window's
    // caption and task-bar entry, and/or show it normally.
    virtual void DrawAttention(bool /*flash*/, bool /*raise*/) {}

    // Automation mode: the window disables its controls and shows the page
    // of the options that clients store.
    virtual void EnterAutomationMode() {}
    // A client stored the options of a port ("COM255": all ports).
    virtual void ShowClientOptions(const std::string& /*port*/) {}
    // A client shows or hides the main view.
    virtual void SetVisible(bool /*visible*/) {}

    // The end of the window's download: its message, shown so that passed
    // and failed cannot be mistaken for each other.
    virtual void ShowOutcome(int /*code*/, const std::string& text) { ShowStatus(text); }

    // A run on several ports ("-C N"): the controls stay disabled from its
    // start to its last end, and the view lists each port with its status,
    // progress and result. A `stoppable` run (a station) keeps Abort enabled.
    virtual void BeginPortRun(const std::vector<std::string>& /*ports*/, bool /*stoppable*/) {}
    virtual void ShowPortResult(const std::string& /*port*/, int /*code*/, const std::string& /*text*/) {}
    virtual void EndPortRun() {}

    // Calls `next` on the main thread once `ms` milliseconds have passed. A
    // view with an event loop keeps it running meanwhile; the console has
    // nothing else to do and waits.
    virtual void After(int ms, std::function<void()> next) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        next();
    }
    // Calls `next` once the start-up banner has gone.
    virtual void AfterBanner(std::function<void()> next) { next(); }
};

}  // namespace ostrel
