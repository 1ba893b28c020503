/*
 * Shows a table of concurrent jobs, rebuilt from the manager's running list at each update. Only
 * the per-port watches, with a timer and a rate meter, outlive an update.
 */
#include "ui/PortJobList.h"

#include <QHeaderView>

#include "jobs/DownloadManager.h"
#include "jobs/cvDownloadThread.h"
#include "ui/PanelTexts.h"

namespace ostrel {

PortJobList::PortJobList(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("jobs");
    setHeaderLabels({"Port", "Status", "Progress", "Rate"});
    setRootIsDecorated(false);
    header()->setSectionResizeMode(1, QHeaderView::Stretch);
    hide();
}

void PortJobList::Update(const DownloadManager& manager, std::uint32_t nominalRate) {
    const auto& jobs = manager.Running();
    if (jobs.size() < 2) {
        clear();
        watches_.clear();
        hide();
        return;
    }
    // Filling a new map drops the watches of ports that no longer run, while continuing ports copy
    // theirs and keep their sampling history.
    std::map<std::string, Watch> watches;
    clear();
    for (const auto& job : jobs) {
        auto [watch, fresh] = watches.try_emplace(job->PortName());
        auto old = watches_.find(job->PortName());
        if (old != watches_.end()) watch->second = old->second;
        else {
            watch->second.started.start();
            // The nominal rate is fixed when the watch is made. With 115200, rates above that or
            // below 1152 show as 0.
            watch->second.rate = RateMeter(nominalRate);
        }
        const std::uint32_t rate = watch->second.rate.Sample(watch->second.started.elapsed(), job->BytesSent());
        addTopLevelItem(new QTreeWidgetItem(
            {QString::fromStdString(job->PortName()), QString::fromStdString(job->StatusText()),
             QString::number(job->Progress()) + " %", RateText(rate)}));
    }
    watches_ = std::move(watches);
    show();
}

}  // namespace ostrel
