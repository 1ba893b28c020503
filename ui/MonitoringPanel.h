// The monitoring group of a main window ("Monitoring"): the Start/Abort
// button, the progress bar and read-only figure
// fields with their labels, laid out from the program's table of rows.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <map>
#include <span>

namespace ostrel {

// A labelled field at a row and column of the grid, `span` grid columns
// wide; without a label (0) the field spans the whole row.
struct PanelRow {
    int label;
    const char* text;
    int field;
    int row;
    int column;
    int span = 1;
};

class MonitoringPanel : public QGroupBox {
    Q_OBJECT
public:
    MonitoringPanel(std::span<const PanelRow> rows, QWidget* parent);

    QPushButton* StartAbort() const { return startAbort_; }
    QProgressBar* Progress() const { return progress_; }
    QLineEdit* Field(int number) const { return fields_.at(number); }
    // Writes a field, showing the start of a text too long for it; the
    // tooltip holds the whole text.
    void Show(int number, const QString& text) const {
        QLineEdit* field = fields_.at(number);
        if (field->text() == text) return;
        field->setText(text);
        field->setCursorPosition(0);
        field->setToolTip(text);
    }

private:
    QPushButton* startAbort_;
    QProgressBar* progress_;
    std::map<int, QLineEdit*> fields_;
};

}  // namespace ostrel
