// The view without windows: messages and status go to the error stream, one
// line each; questions are asked on the terminal when there is one, and
// otherwise count as "No".
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/AppView.h"
#include "package/interp/PackagePrompts.h"

namespace ostrel {

class ConsoleView : public AppView {
public:
    // `interactive`: `in` is a terminal that a person answers on;
    // `terminalOut`: `out` is a terminal, so jobs show as live bars.
    ConsoleView(std::ostream& out, std::istream& in, bool interactive, bool terminalOut = false, int width = 80);

    void ShowBanner(const std::string& productName, const std::string& productVersion) override;
    void Open(const std::string& caption, int displayOnStartUp) override;
    void SetCaption(const std::string& caption) override;
    void ShowStatus(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
    void StoreInto(AppSettings& settings) override;
    void Close() override;
    // Skipped while a job asks a question on the terminal.
    void ShowJobs(const std::vector<JobLine>& lines) override;
    void ClearJobs() override;
    // A diagnostic line from any thread, above the job bars.
    void ShowDiagnostic(std::string_view line);
    // The terminal's width, asked before the bars are drawn again.
    void FollowWidth(std::function<int()> width) { jobs_.FollowWidth(std::move(width)); }
    void Beep() override;
    void ShowClientOptions(const std::string& port) override;

    // The package questions of every job, one at a time, with the job bars
    // taken away while a question waits for its answer.
    std::unique_ptr<PackagePrompts> Serialised(PackagePrompts& prompts);

private:
    std::ostream& out_;
    std::istream& in_;
    bool interactive_;
    bool terminalOut_;
    JobLinesDisplay jobs_;
    void Line(const std::string& text);

    std::mutex terminal_;  // held while a question is on the terminal
    std::mutex output_;    // one writer at a time: bars, lines, diagnostics
};

}  // namespace ostrel
