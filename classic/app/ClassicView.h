// What the classic controller shows and asks: ostrel's view, with the
// classic settings that the pages edit, the result of each job, and the
// remote mode in which the download controls are disabled. The window and
// the console implement it; everything runs on the main thread.
#pragma once

#include <string>

#include "app/AppView.h"
#include "classic/app/ClassicDownloadManager.h"
#include "classic/app/ClassicSettings.h"

namespace ostrel::classic {

class ClassicView : public AppView {
public:
    // The classic program keeps no ostrel settings record.
    void StoreInto(AppSettings&) final {}
    // Copies what the user edited on the pages into the settings.
    virtual void StoreInto(ClassicSettings&) {}
    // A job ended: by default its status becomes the status line (the
    // window also keeps its flash and checksum from end.last).
    virtual void ShowResult(const ClassicJobEnd& end) { ShowStatus(end.status); }
    // A remote client connected (true) or left: the Start button and the
    // download controls are disabled while one is connected.
    virtual void SetRemoteMode(bool /*connected*/) {}
};

// "COM1: [0] Process successful"
inline std::string ResultLine(const ClassicJobEnd& end) {
    return end.port + ": [" + std::to_string(end.code) + "] " + end.status;
}

}  // namespace ostrel::classic
