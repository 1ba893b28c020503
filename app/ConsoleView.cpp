/*
 * Writes messages, job bars and questions to one output stream from several threads. Two locks
 * divide the work: terminal_ is held for as long as a package question waits for its answer,
 * output_ just while bars or a line are written. Where both are needed, terminal_ is taken first,
 * and new code must keep that order or risk a deadlock. A line of text first takes the bars away,
 * and the next ShowJobs call draws them again below it.
 */
#include "app/ConsoleView.h"

#include <istream>
#include <ostream>
#include <string>

namespace ostrel {
namespace {

// Wraps another PackagePrompts so that questions from several jobs queue up on the terminal lock.
// It holds references only: the wrapped prompts, the mutex and the view must all outlive it.
class SerialisedPrompts : public PackagePrompts {
    template <typename Question>
    auto Asking(Question&& question) {
        std::lock_guard lock(terminal_);
        // ClearJobs releases output_ before the question starts, so other threads can still print
        // lines while the answer is awaited.
        view_.ClearJobs();
        return question();
    }

public:
    SerialisedPrompts(PackagePrompts& inner, std::mutex& terminal, ConsoleView& view)
        : inner_(inner), terminal_(terminal), view_(view) {}

    std::string askText(const std::string& title, const std::string& prompt, const std::string& initial) override {
        return Asking([&] { return inner_.askText(title, prompt, initial); });
    }
    std::string askNumber(const std::string& title, const std::string& prompt) override {
        return Asking([&] { return inner_.askNumber(title, prompt); });
    }
    bool askYesNo(const std::string& title, const std::string& prompt) override {
        return Asking([&] { return inner_.askYesNo(title, prompt); });
    }
    std::string askChoice(const std::string& title, const std::string& prompt,
                          const std::vector<std::string>& choices) override {
        return Asking([&] { return inner_.askChoice(title, prompt, choices); });
    }

private:
    PackagePrompts& inner_;
    std::mutex& terminal_;
    ConsoleView& view_;
};

}  // namespace

ConsoleView::ConsoleView(std::ostream& out, std::istream& in, bool interactive, bool terminalOut, int width)
    : out_(out), in_(in), interactive_(interactive), terminalOut_(terminalOut), jobs_(out, terminalOut, width) {}

void ConsoleView::ShowJobs(const std::vector<JobLine>& lines) {
    // Trying instead of waiting means a progress update is dropped while a question is open, and
    // the calling thread is not held up until somebody answers.
    std::unique_lock question(terminal_, std::try_to_lock);
    if (!question) return;
    std::lock_guard lock(output_);
    jobs_.Show(lines);
}

void ConsoleView::ClearJobs() {
    std::lock_guard lock(output_);
    jobs_.Clear();
}

void ConsoleView::Line(const std::string& text) {
    std::lock_guard lock(output_);
    // Calls the display directly, not ClearJobs(), because output_ is already held here and a
    // std::mutex must not be locked twice by one thread.
    jobs_.Clear();
    out_ << text << std::endl;
}

std::unique_ptr<PackagePrompts> ConsoleView::Serialised(PackagePrompts& prompts) {
    return std::make_unique<SerialisedPrompts>(prompts, terminal_, *this);
}

// Only a terminal rings; in a log the bell would be noise.
void ConsoleView::Beep() {
    if (terminalOut_) out_ << '\a' << std::flush;
}

void ConsoleView::ShowBanner(const std::string& productName, const std::string& productVersion) {
    Line(productName + " V. " + productVersion);
}

// The console has no window to create, name or fill in.
void ConsoleView::Open(const std::string&, int) {}
void ConsoleView::SetCaption(const std::string&) {}
void ConsoleView::StoreInto(AppSettings&) {}
void ConsoleView::Close() {}

void ConsoleView::ShowStatus(const std::string& text) { Line(text); }
void ConsoleView::ShowMessage(const std::string& text) { Line(text); }
void ConsoleView::ShowWarning(const std::string& text) { Line("Warning: " + text); }
void ConsoleView::ShowDiagnostic(std::string_view line) { Line(std::string(line)); }
void ConsoleView::ShowClientOptions(const std::string& port) {
    Line("An automation client stored the options of " + (port == "COM255" ? std::string("all ports") : port));
}

bool ConsoleView::AskYesNo(const std::string& question) {
    Line(question);
    if (!interactive_) {
        out_ << "No (nobody can answer on this terminal)" << std::endl;
        return false;
    }
    out_ << "[y/N] " << std::flush;
    std::string answer;
    // End of input counts as "No", as does any answer other than the four spellings below.
    if (!std::getline(in_, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

}  // namespace ostrel
