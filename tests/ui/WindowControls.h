// What the window tests of both programs share: a control by its number,
// a station port's "Next module" button, and answers to the modal dialogs
// that a window opens in a nested loop.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItem>
#include <functional>

#include "ui/PortJobList.h"

namespace ostrel::test {

// A control of the window by its number, under `parent`.
template <typename Control>
Control* Find(QObject* parent, int number) {
    auto* control = parent->findChild<Control*>(QString::number(number));
    if (!control) qFatal("no control %d of the expected type", number);
    return control;
}

// The per-port list's "Next module" button on its first port, while that
// port's station job waits for the operator; null otherwise.
inline QPushButton* NextModuleButton(QObject* window) {
    auto* list = window->findChild<PortJobList*>("jobs");
    QTreeWidgetItem* row = list && list->topLevelItemCount() > 0 ? list->topLevelItem(0) : nullptr;
    return row ? qobject_cast<QPushButton*>(list->itemWidget(row, PortJobList::kNext)) : nullptr;
}

// Answers the next modal dialog from inside its own loop: the test's
// QTRY loops would otherwise stay inside that dialog.
class ModalAnswer : public QObject {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
        timer_.callOnTimeout([this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || answered_) return;
            answered_ = true;
            timer_.stop();
            answer_(modal);
        });
        timer_.start(20);
    }
    bool Answered() const { return answered_; }

    // Clicks the dialog's button named `number`.
    static ModalAnswer* Click(int number) {
        return new ModalAnswer([number](QWidget* dialog) { Find<QAbstractButton>(dialog, number)->click(); });
    }

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    bool answered_ = false;
};

}  // namespace ostrel::test
