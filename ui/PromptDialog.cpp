#include "ui/PromptDialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Environment.h"
#include "core/ControlNumbers.h"
#include "ui/HelpPages.h"

namespace ostrel {
namespace {

// The dialogs' button codes, also the buttons' object names.
using control::prompt::kAbort, control::prompt::kNo, control::prompt::kOk, control::prompt::kYes;
// Help contexts: 0x20000 plus the dialog's number.
constexpr int kTextHelp = 0x200B4, kChoiceHelp = 0x200B6, kYesNoHelp = 0x200B7;

}  // namespace

PromptDialog::PromptDialog(QWidget* owner, int helpContext, const std::string& caption, const std::string& question)
    : QDialog(owner), helpContext_(helpContext) {
    setObjectName("prompt");
    setWindowTitle(QString::fromStdString(caption));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QString::fromStdString(question), this);
    text->setObjectName(QString::number(control::prompt::kQuestion));
    layout->addWidget(text);
    buttons_ = new QHBoxLayout;
    layout->addLayout(buttons_);
    // Closing the dialog answers Abort.
    connect(this, &QDialog::rejected, this, [this] { setResult(kAbort); });
}

QPushButton* PromptDialog::AddButton(const char* text, int code) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::number(code));
    // done() makes the code the result of exec(), so codes must differ from 0, which QDialog uses
    // for a rejected dialog.
    connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
    buttons_->addWidget(button);
    return button;
}

void PromptDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1)
        HelpPages(HelpDirectory()).Open(helpContext_);
    else
        QDialog::keyPressEvent(event);
}

int PromptDialog::Run() {
    const int code = exec();
    // Maps a plain rejection to Abort, so callers compare against the button codes alone.
    return code == 0 ? kAbort : code;
}

std::optional<std::string> PromptDialog::AskText(QWidget* owner, const std::string& caption,
                                                 const std::string& question, const std::string& initial) {
    PromptDialog dialog(owner, kTextHelp, caption, question);
    auto* edit = new QLineEdit(QString::fromStdString(initial), &dialog);
    edit->setObjectName(QString::number(control::prompt::kText));
    dialog.layout()->addWidget(edit);
    dialog.AddButton("OK", kOk)->setDefault(true);
    dialog.AddButton("Abort", kAbort);
    edit->selectAll();
    edit->setFocus();
    if (dialog.Run() != kOk) return std::nullopt;
    return edit->text().toStdString();
}

std::optional<std::string> PromptDialog::AskChoice(QWidget* owner, const std::string& caption,
                                                   const std::string& question,
                                                   const std::vector<std::string>& choices) {
    PromptDialog dialog(owner, kChoiceHelp, caption, question);
    auto* list = new QComboBox(&dialog);
    list->setObjectName(QString::number(control::prompt::kChoice));
    for (const std::string& choice : choices) list->addItem(QString::fromStdString(choice));
    dialog.layout()->addWidget(list);
    dialog.AddButton("OK", kOk)->setDefault(true);
    dialog.AddButton("Abort", kAbort);
    if (dialog.Run() != kOk || list->currentIndex() < 0) return std::nullopt;
    return list->currentText().toStdString();
}

std::optional<bool> PromptDialog::AskYesNo(QWidget* owner, const std::string& caption, const std::string& question) {
    PromptDialog dialog(owner, kYesNoHelp, caption, question);
    dialog.AddButton("Yes", kYes)->setFocus();
    dialog.AddButton("No", kNo);
    dialog.AddButton("Abort", kAbort);
    const int code = dialog.Run();
    // Abort has to be sorted out first; the comparison below would turn it into "No".
    if (code == kAbort) return std::nullopt;
    return code == kYes;
}

}  // namespace ostrel
