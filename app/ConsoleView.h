// The view without windows: messages and status go to the error stream, one
// line each; questions are asked on the terminal when there is one, and
// otherwise count as "No".
#pragma once

#include <iosfwd>

#include "app/AppView.h"

namespace ostrel {

class ConsoleView : public AppView {
public:
    // `interactive`: `in` is a terminal that a person answers on;
    // `terminalOut`: `out` is a terminal, so jobs show as live bars.
    ConsoleView(std::ostream& out, std::istream& in, bool interactive, bool terminalOut = false,
                int width = 80);

    void ShowBanner(const std::string& productName, const std::string& productVersion) override;
    void Open(const std::string& caption, int displayOnStartUp) override;
    void SetCaption(const std::string& caption) override;
    void ShowStatus(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
    void StoreInto(AppSettings& settings) override;
    void Close() override;
    void ShowJobs(const std::vector<JobLine>& lines) override { jobs_.Show(lines); }
    void ClearJobs() override { jobs_.Clear(); }
    void Beep() override;

private:
    std::ostream& out_;
    std::istream& in_;
    bool interactive_;
    bool terminalOut_;
    JobLinesDisplay jobs_;
};

}  // namespace ostrel
