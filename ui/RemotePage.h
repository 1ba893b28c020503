// The page that shows, in automation mode, the options that clients stored
// per port: the ports on the left ("ALL" for the record of all ports), the
// selected port's directory, files, rate, address, CPU family and erase
// flags on the right. Every field is read-only.
#pragma once

#include <QWidget>
#include <map>
#include <string>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace ostrel {

class ClientOptionRecords;
struct DownloadOptions;

class RemotePage : public QWidget {
public:
    explicit RemotePage(ClientOptionRecords& records, QWidget* parent = nullptr);

    // A client stored the options of `port` ("COM255": all ports): the port
    // joins the list when missing and is shown again when selected.
    void ShowPort(const std::string& port);

private:
    void ShowSelected();
    void Fill(const DownloadOptions& record);
    QLineEdit* AddField(const char* number);
    QCheckBox* AddFlag(const char* number, const char* label);

    ClientOptionRecords& records_;
    QListWidget* ports_;
    std::map<std::string, QLineEdit*> fields_;
    std::map<std::string, QCheckBox*> flags_;
};

}  // namespace ostrel
