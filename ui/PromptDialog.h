// The modal dialogs through which a package asks the operator: a text, a
// choice or yes/no, each with "Abort". Closing the dialog counts as Abort.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QLayout;
class QPushButton;

namespace ostrel {

class PromptDialog : public QDialog {
    Q_OBJECT
public:
    // Each returns no answer for Abort or close.
    static std::optional<std::string> AskText(QWidget* owner, const std::string& caption, const std::string& question,
                                              const std::string& initial);
    static std::optional<std::string> AskChoice(QWidget* owner, const std::string& caption, const std::string& question,
                                                const std::vector<std::string>& choices);
    static std::optional<bool> AskYesNo(QWidget* owner, const std::string& caption, const std::string& question);

protected:
    // F1 opens the dialog's help page.
    void keyPressEvent(QKeyEvent* event) override;

private:
    PromptDialog(QWidget* owner, int helpContext, const std::string& caption, const std::string& question);
    QPushButton* AddButton(const char* text, int code);
    int Run();

    int helpContext_;
    QLayout* buttons_ = nullptr;
};

}  // namespace ostrel
