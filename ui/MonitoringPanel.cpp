#include "ui/MonitoringPanel.h"

#include <QGridLayout>
#include <QLabel>

#include "core/ControlNumbers.h"

namespace ostrel {

MonitoringPanel::MonitoringPanel(std::span<const PanelRow> rows, QWidget* parent) : QGroupBox("Monitoring", parent) {
    setObjectName(QString::number(control::window::kMonitoring));
    auto* grid = new QGridLayout(this);
    startAbort_ = new QPushButton("Start", this);
    startAbort_->setObjectName(QString::number(control::window::kStartAbort));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QString::number(control::window::kProgress));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    grid->addWidget(startAbort_, 0, 0);
    grid->addWidget(progress_, 0, 1, 1, 3);
    for (const PanelRow& row : rows) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::number(row.field));
        field->setReadOnly(true);
        fields_[row.field] = field;
        if (row.label == 0) {
            grid->addWidget(field, row.row, 0, 1, 4);
            continue;
        }
        auto* label = new QLabel(row.text, this);
        label->setObjectName(QString::number(row.label));
        grid->addWidget(label, row.row, row.column);
        grid->addWidget(field, row.row, row.column + 1, 1, row.span);
    }
}

}  // namespace ostrel
