#include "ui/WindowPrompts.h"

#include <QApplication>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "core/Exceptions.h"
#include "jobs/StatusReporter.h"
#include "ui/PromptDialog.h"

namespace ostrel {
namespace {

// How often a waiting job looks whether it was stopped meanwhile.
constexpr auto kStopPoll = std::chrono::milliseconds(100);

// The answer that the main thread hands to the waiting job.
template <typename Answer>
struct Handover {
    std::mutex lock;
    std::condition_variable done;
    bool answered = false;
    std::optional<Answer> answer;
};

// Closes the prompt that a stopped job no longer waits for.
void ClosePrompts() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* prompt = qobject_cast<PromptDialog*>(widget); prompt && prompt->isVisible()) prompt->reject();
}

}  // namespace

// The dialog runs on the main thread; the job waits for its answer and
// gives up when the job is stopped meanwhile (an automation "stop" or the
// shutdown), so that the main thread can collect it. `ask` holds copies of
// everything it shows: the job's frame may be gone before it runs.
template <typename Ask>
auto WindowPrompts::OnMainThread(Ask ask) {
    using Answer = typename decltype(ask())::value_type;
    if (QThread::currentThread() == mainThread_.thread()) {
        auto answer = ask();
        if (!answer) throw cvStopException();
        return *answer;
    }
    auto handover = std::make_shared<Handover<Answer>>();
    QMetaObject::invokeMethod(
        &mainThread_,
        [handover, ask] {
            auto answer = ask();
            std::lock_guard lock(handover->lock);
            handover->answer = std::move(answer);
            handover->answered = true;
            handover->done.notify_one();
        },
        Qt::QueuedConnection);
    const StatusReporter* reporter = StatusReporter::Current();
    std::unique_lock lock(handover->lock);
    while (!handover->done.wait_for(lock, kStopPoll, [&] { return handover->answered; })) {
        if (reporter && reporter->StopRequested()) {
            QMetaObject::invokeMethod(&mainThread_, &ClosePrompts, Qt::QueuedConnection);
            throw cvStopException();
        }
    }
    if (!handover->answer) throw cvStopException();
    return *handover->answer;
}

std::string WindowPrompts::askText(const std::string& title, const std::string& prompt, const std::string& initial) {
    return OnMainThread(
        [owner = owner_, title, prompt, initial] { return PromptDialog::AskText(owner(), title, prompt, initial); });
}

std::string WindowPrompts::askNumber(const std::string& title, const std::string& prompt) {
    return askText(title, prompt, "");
}

bool WindowPrompts::askYesNo(const std::string& title, const std::string& prompt) {
    return OnMainThread([owner = owner_, title, prompt] { return PromptDialog::AskYesNo(owner(), title, prompt); });
}

std::string WindowPrompts::askChoice(const std::string& title, const std::string& prompt,
                                     const std::vector<std::string>& choices) {
    return OnMainThread(
        [owner = owner_, title, prompt, choices] { return PromptDialog::AskChoice(owner(), title, prompt, choices); });
}

}  // namespace ostrel
