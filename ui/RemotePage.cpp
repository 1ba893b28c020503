#include "ui/RemotePage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>

#include "core/ControlNumbers.h"

namespace ostrel {
namespace {

constexpr char kAllPortsEntry[] = "ALL";
// The list shows "ALL" but the lookup expects this name; ShowPort and ShowSelected translate
// between the two.
constexpr char kAllPortsName[] = "COM255";

}  // namespace

RemotePage::RemotePage(const std::vector<RemoteRow>& fields, const std::vector<RemoteRow>& flags, RemoteLookup lookup,
                       QWidget* parent)
    : QWidget(parent), lookup_(std::move(lookup)) {
    setObjectName(QString::number(control::kRemotePage));
    setWindowTitle("Remote");
    ports_ = new QListWidget;
    ports_->setObjectName(QString::number(control::remote::kPorts));
    auto* form = new QFormLayout;
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ports_);
    layout->addLayout(form);
    for (const RemoteRow& row : fields) {
        auto* field = new QLineEdit;
        field->setObjectName(QString::number(row.number));
        field->setReadOnly(true);
        fields_.push_back(field);
        form->addRow(row.label, field);
    }
    for (const RemoteRow& row : flags) {
        auto* flag = new QCheckBox(row.label);
        flag->setObjectName(QString::number(row.number));
        flag->setEnabled(false);
        flags_.push_back(flag);
        form->addRow(flag);
    }

    ports_->addItem(kAllPortsEntry);
    connect(ports_, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    ports_->setCurrentRow(0);
}

// Two files "a.bin" and "b.bin" give "a.bin | b.bin"; an empty list gives an empty string.
QString RemotePage::Joined(const std::vector<std::string>& files) {
    QStringList names;
    for (const std::string& file : files) names << QString::fromStdString(file);
    return names.join(" | ");
}

void RemotePage::ShowPort(const std::string& port) {
    const QString entry = port == kAllPortsName ? QString(kAllPortsEntry) : QString::fromStdString(port);
    if (ports_->findItems(entry, Qt::MatchExactly).isEmpty()) ports_->addItem(entry);
    // Other entries need no refresh here, as their record is looked up when they are selected.
    if (ports_->currentItem() && ports_->currentItem()->text() == entry) ShowSelected();
}

void RemotePage::ShowSelected() {
    if (!ports_->currentItem()) return;
    const QString entry = ports_->currentItem()->text();
    const std::optional<RemoteRecordTexts> record =
        lookup_(entry == kAllPortsEntry ? std::string(kAllPortsName) : entry.toStdString());
    if (!record) return;
    for (std::size_t i = 0; i < fields_.size() && i < record->fields.size(); ++i)
        fields_[i]->setText(record->fields[i]);
    for (std::size_t i = 0; i < flags_.size() && i < record->flags.size(); ++i) flags_[i]->setChecked(record->flags[i]);
}

}  // namespace ostrel
