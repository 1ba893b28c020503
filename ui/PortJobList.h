// One row per port of a run on several ports: its status, progress, rate
// and result. The rows of a run stay, with their results, until the next
// start; a station's row follows each module, its last result beside it. Outside a run the list shows the running jobs
// while more than one runs (automation clients on several ports). Both programs' windows show it under their monitoring
// panel, which follows only the first job.
#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

class PortJobList : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { kPort, kStatus, kProgress, kRate, kResult, kNext };

    struct Job {
        std::string port;
        std::string status;
        int progress = 0;
        std::uint32_t bytesPerSecond = 0;
        bool waitsForOperator = false;  // a station's module on a line without DSR
    };

    explicit PortJobList(QWidget* parent);

    // A run begins on `ports`: one row each, waiting for its start.
    void BeginRun(const std::vector<std::string>& ports);
    // The run's last job ended; its results stay shown.
    void EndRun() { inRun_ = false; }
    bool InRun() const { return inRun_; }
    // The end of one port's job.
    void ShowResult(const std::string& port, bool passed, const QString& text);
    // The running jobs, a few times a second.
    void ShowJobs(const std::vector<Job>& jobs);
    // Empties and hides the list (a new start).
    void Clear();

signals:
    // The operator took the port's module out: "Next module" was pressed.
    void NextModule(const QString& port);

private:
    // The "Next module" button is shown only while the port's job waits for it.
    void ShowNextButton(QTreeWidgetItem* row, bool waits);
    QTreeWidgetItem* Row(const std::string& port);
    void Fill(QTreeWidgetItem* row, const Job& job);

    bool inRun_ = false;
    bool holdsRun_ = false;
};

}  // namespace ostrel
