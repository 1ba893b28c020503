// One row per running job (port, status, progress, rate), shown under the
// monitoring panel while more than one job runs: the panel itself follows
// only the first.
#pragma once

#include <QElapsedTimer>
#include <QTreeWidget>
#include <map>
#include <string>

#include "ui/RateMeter.h"

namespace ostrel {

class DownloadManager;

class PortJobList : public QTreeWidget {
    Q_OBJECT
public:
    explicit PortJobList(QWidget* parent);
    // Shows the manager's jobs when there are several, hides itself otherwise.
    void Update(const DownloadManager& manager, std::uint32_t nominalRate);

private:
    struct Watch {
        QElapsedTimer started;
        RateMeter rate;
    };
    std::map<std::string, Watch> watches_;
};

}  // namespace ostrel
