// The page that shows, in remote mode, the options that clients stored per
// port: the ports on the left ("ALL" for the record of all ports), the
// selected port's record on the right as read-only fields and disabled
// flags. Which fields and flags there are is the program's: it gives their
// rows and a lookup that turns a port's record into their texts.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace ostrel {

// A field or flag of the page: its control number and its label.
struct RemoteRow {
    int number;
    const char* label;
};

// One port's record as the page shows it, in the order of the rows.
struct RemoteRecordTexts {
    std::vector<QString> fields;
    std::vector<bool> flags;
};

// The record of a port name ("COM255": all ports); none when the port has none.
using RemoteLookup = std::function<std::optional<RemoteRecordTexts>(const std::string& port)>;

class RemotePage : public QWidget {
public:
    RemotePage(const std::vector<RemoteRow>& fields, const std::vector<RemoteRow>& flags, RemoteLookup lookup,
               QWidget* parent = nullptr);

    // A client stored the options of `port` ("COM255": all ports): the port
    // joins the list when missing and is shown again when selected.
    void ShowPort(const std::string& port);
    // Fills the fields for the selected entry again.
    void ShowSelected();

    // A file list as the page shows it: the names joined with " | ".
    static QString Joined(const std::vector<std::string>& files);

private:
    RemoteLookup lookup_;
    QListWidget* ports_;
    std::vector<QLineEdit*> fields_;
    std::vector<QCheckBox*> flags_;
};

}  // namespace ostrel
