#include "ui/RemotePage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>

#include "core/ClientOptionRecords.h"
#include "link/cpu/CpuFamilies.h"

namespace ostrel {
namespace {

constexpr char kAllPortsEntry[] = "ALL";

// The entries of a list, each followed by " | " but the last.
QString Joined(const std::vector<std::string>& files) {
    QStringList names;
    for (const std::string& file : files) names << QString::fromStdString(file);
    return names.join(" | ");
}

}  // namespace

RemotePage::RemotePage(ClientOptionRecords& records, QWidget* parent) : QWidget(parent), records_(records) {
    setObjectName("147");
    setWindowTitle("Remote");
    ports_ = new QListWidget;
    ports_->setObjectName("1103");
    auto* form = new QFormLayout;
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ports_);
    layout->addLayout(form);
    form->addRow("Speed :", AddField("1007"));
    form->addRow("Address :", AddField("1117"));
    form->addRow("CPU :", AddField("1114"));
    form->addRow("Working Dir :", AddField("1008"));
    form->addRow("Binary :", AddField("1010"));
    form->addRow("E2p :", AddField("1009"));
    form->addRow("Custo :", AddField("1019"));
    for (const auto& [number, label] : {std::pair{"1013", "Erase Objects"}, {"1021", "Erase Customization Files"},
                                        {"1014", "Erase Whole Flash"}, {"1011", "Reset"}, {"1121", "Erase Embrio"}})
        form->addRow(AddFlag(number, label));

    ports_->addItem(kAllPortsEntry);
    connect(ports_, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    ports_->setCurrentRow(0);
}

QLineEdit* RemotePage::AddField(const char* number) {
    auto* field = new QLineEdit;
    field->setObjectName(number);
    field->setReadOnly(true);
    fields_[number] = field;
    return field;
}

QCheckBox* RemotePage::AddFlag(const char* number, const char* label) {
    auto* flag = new QCheckBox(label);
    flag->setObjectName(number);
    flag->setEnabled(false);
    flags_[number] = flag;
    return flag;
}

void RemotePage::ShowPort(const std::string& port) {
    const QString entry = port == "COM255" ? QString(kAllPortsEntry) : QString::fromStdString(port);
    if (ports_->findItems(entry, Qt::MatchExactly).isEmpty()) ports_->addItem(entry);
    if (ports_->currentItem() && ports_->currentItem()->text() == entry) ShowSelected();
}

void RemotePage::ShowSelected() {
    if (!ports_->currentItem()) return;
    const QString entry = ports_->currentItem()->text();
    if (entry == kAllPortsEntry) Fill(records_.DefaultRecord());
    else if (const DownloadOptions* record = records_.Find(entry.toStdString())) Fill(*record);
}

void RemotePage::Fill(const DownloadOptions& r) {
    fields_["1007"]->setText(QString::fromStdString(r.rate));
    fields_["1117"]->setText(QString::asprintf("0x%08X", r.startAddress));
    fields_["1114"]->setText(QString::fromUtf8(DescriptionOf(r.cpuFamily).data(),
                                               static_cast<qsizetype>(DescriptionOf(r.cpuFamily).size())));
    fields_["1008"]->setText(QString::fromStdString(r.workingDir));
    fields_["1010"]->setText(Joined(r.binFiles));
    fields_["1009"]->setText(Joined(r.eepromFiles));
    fields_["1019"]->setText(Joined(r.cusFiles));
    flags_["1013"]->setChecked(r.eraseObjects);
    flags_["1021"]->setChecked(r.eraseCustomization);
    flags_["1014"]->setChecked(r.eraseWholeFlash);
    flags_["1011"]->setChecked(r.reset);
    flags_["1121"]->setChecked(r.eraseEmbrio);
}

}  // namespace ostrel
