#include "ui/WindowPrompts.h"

#include <QThread>

#include "core/Exceptions.h"
#include "ui/PromptDialog.h"

namespace ostrel {

template <typename Ask>
auto WindowPrompts::OnMainThread(Ask ask) {
    decltype(ask()) answer;
    if (QThread::currentThread() == mainThread_.thread()) {
        answer = ask();
    } else {
        QMetaObject::invokeMethod(&mainThread_, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
    }
    if (!answer) throw cvStopException();
    return *answer;
}

std::string WindowPrompts::askText(const std::string& title, const std::string& prompt, const std::string& initial) {
    return OnMainThread([&] { return PromptDialog::AskText(owner_(), title, prompt, initial); });
}

std::string WindowPrompts::askNumber(const std::string& title, const std::string& prompt) {
    return askText(title, prompt, "");
}

bool WindowPrompts::askYesNo(const std::string& title, const std::string& prompt) {
    return OnMainThread([&] { return PromptDialog::AskYesNo(owner_(), title, prompt); });
}

std::string WindowPrompts::askChoice(const std::string& title, const std::string& prompt,
                                     const std::vector<std::string>& choices) {
    return OnMainThread([&] { return PromptDialog::AskChoice(owner_(), title, prompt, choices); });
}

}  // namespace ostrel
