// The package questions of every job, asked in modal dialogs owned by the
// main window. A job thread blocks until the main thread has the answer;
// Abort or closing the dialog ends the job as stopped by the user.
#pragma once

#include <QObject>
#include <functional>
#include <QWidget>

#include "package/interp/PackagePrompts.h"

namespace ostrel {

class WindowPrompts : public PackagePrompts {
public:
    // `mainThread` lives on the main thread; `owner` gives the window that
    // owns the dialogs (none before it exists).
    WindowPrompts(QObject& mainThread, std::function<QWidget*()> owner)
        : mainThread_(mainThread), owner_(std::move(owner)) {}

    std::string askText(const std::string& title, const std::string& prompt, const std::string& initial) override;
    std::string askNumber(const std::string& title, const std::string& prompt) override;
    bool askYesNo(const std::string& title, const std::string& prompt) override;
    std::string askChoice(const std::string& title, const std::string& prompt,
                          const std::vector<std::string>& choices) override;

private:
    // Runs `ask` on the main thread and waits for it.
    template <typename Ask>
    auto OnMainThread(Ask ask);

    QObject& mainThread_;
    std::function<QWidget*()> owner_;
};

}  // namespace ostrel
