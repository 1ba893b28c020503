#include "ui/PortJobList.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>

#include "ui/PanelTexts.h"

namespace ostrel {

PortJobList::PortJobList(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("jobs");
    setHeaderLabels({"Port", "Status", "Progress", "Rate", "Result", ""});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    header()->setSectionResizeMode(kStatus, QHeaderView::Stretch);
    header()->setSectionResizeMode(kResult, QHeaderView::ResizeToContents);
    hide();
}

void PortJobList::BeginRun(const std::vector<std::string>& ports) {
    clear();
    for (const std::string& port : ports)
        addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(port), "Waiting", "0 %", RateText(0), ""}));
    inRun_ = holdsRun_ = true;
    show();
}

void PortJobList::ShowResult(const std::string& port, bool passed, const QString& text) {
    QTreeWidgetItem* row = Row(port);
    if (!row) return;
    row->setText(kStatus, passed ? "Passed" : "Failed");
    row->setText(kResult, text);
    row->setIcon(kResult, OutcomeIcon(passed));
    for (int column : {kStatus, kResult}) row->setForeground(column, OutcomeColour(passed));
    row->setText(kRate, QString());
    if (passed) row->setText(kProgress, "100 %");
    ShowNextButton(row, false);
}

void PortJobList::ShowJobs(const std::vector<Job>& jobs) {
    if (!holdsRun_) {
        // Outside a run: the running jobs, when there are several.
        clear();
        if (jobs.size() < 2) {
            hide();
            return;
        }
        for (const Job& job : jobs) {
            auto* row = new QTreeWidgetItem({QString::fromStdString(job.port)});
            addTopLevelItem(row);
            Fill(row, job);
        }
        show();
        return;
    }
    // A port's job that runs after its result was shown is a station's next
    // module: the row follows it, and the result column keeps the last one.
    for (const Job& job : jobs) {
        if (QTreeWidgetItem* row = Row(job.port)) Fill(row, job);
    }
}

void PortJobList::Clear() {
    clear();
    inRun_ = holdsRun_ = false;
    hide();
}

QTreeWidgetItem* PortJobList::Row(const std::string& port) {
    const auto rows = findItems(QString::fromStdString(port), Qt::MatchExactly, kPort);
    return rows.isEmpty() ? nullptr : rows.front();
}

void PortJobList::Fill(QTreeWidgetItem* row, const Job& job) {
    row->setData(kStatus, Qt::ForegroundRole, QVariant());
    row->setText(kStatus, QString::fromStdString(job.status));
    row->setToolTip(kStatus, QString::fromStdString(job.status));
    row->setText(kProgress, QString::number(job.progress) + " %");
    row->setText(kRate, RateText(job.bytesPerSecond));
    ShowNextButton(row, job.waitsForOperator);
}

void PortJobList::ShowNextButton(QTreeWidgetItem* row, bool waits) {
    if (!waits) {
        if (itemWidget(row, kNext)) removeItemWidget(row, kNext);
        return;
    }
    if (itemWidget(row, kNext)) return;
    auto* button = new QPushButton("Next module");
    button->setObjectName("nextModule");
    const QString port = row->text(kPort);
    connect(button, &QPushButton::clicked, this, [this, port] { emit NextModule(port); });
    setItemWidget(row, kNext, button);
}

}  // namespace ostrel
