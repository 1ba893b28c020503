// The classic view without windows: ostrel's console view (lines on the
// error stream, bars on a terminal, questions on the terminal or "No"),
// with the remote client's comings and goings as lines.
#pragma once

#include <iosfwd>

#include "app/ConsoleView.h"
#include "classic/app/ClassicView.h"

namespace ostrel::classic {

class ClassicConsoleView : public ClassicView {
public:
    ClassicConsoleView(std::ostream& out, std::istream& in, bool interactive, bool terminalOut = false, int width = 80)
        : console_(out, in, interactive, terminalOut, width) {}

    ConsoleView& Console() { return console_; }

    void ShowBanner(const std::string& name, const std::string& version) override {
        console_.ShowBanner(name, version);
    }
    void Open(const std::string&, int) override {}
    void SetCaption(const std::string&) override {}
    void ShowStatus(const std::string& text) override { console_.ShowStatus(text); }
    void ShowMessage(const std::string& text) override { console_.ShowMessage(text); }
    void ShowWarning(const std::string& text) override { console_.ShowWarning(text); }
    bool AskYesNo(const std::string& question) override { return console_.AskYesNo(question); }
    void Close() override {}
    void ShowJobs(const std::vector<JobLine>& lines) override { console_.ShowJobs(lines); }
    void ClearJobs() override { console_.ClearJobs(); }
    void Beep() override { console_.Beep(); }
    // One line per job, in the form scripts read: "ostrel-classic: COM1: [0] Process successful".
    void ShowResult(const ClassicJobEnd& end) override { console_.ShowStatus("ostrel-classic: " + ResultLine(end)); }
    // Remote clients reach only a serving console, whose service writes one
    // line per remote event (connect, options, start, end, leave): the view
    // adds none of its own.
    void SetRemoteMode(bool) override {}

private:
    ConsoleView console_;
};

}  // namespace ostrel::classic
