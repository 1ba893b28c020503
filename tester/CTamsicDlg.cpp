#include "tester/CTamsicDlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

#include "core/ControlNumbers.h"
#include "core/Exceptions.h"
#include "serial/SerialLineFactory.h"
#include "serial/StopEvent.h"
#include "settings/PortMap.h"
#include "tester/TamsicIcon.h"

namespace ostrel::tamsic {

namespace {

namespace controls = control::tamsic;

constexpr int kRates[] = {115200, 9600, 57600, 19200};
constexpr int kAutoClearLines = 24;
// Open and the window's end wait this long for the watcher to close its line.
constexpr int kCloseWaitMs = 2000;

const char* const kPortInUse = "串口被占用或者不存在";
const char* const kPortNotOpen = "串口没有打开";

// Buttons that send one fixed command; the caption is only a label.
struct CommandButton {
    int id;
    const char* caption;
    const char* command;
};
constexpr CommandButton kCommandButtons[] = {
    {controls::kSignalQuality, "AT+CSQ", "AT+CSQ\r"},
    {controls::kCardId, "AT+CCID", "AT+CCID\r"},
    {controls::kRevision, "AT+CGMR", "AT+CGMR\r"},
    {controls::kDial, "ATD10086;", "ATD10086;\r"},
    {controls::kHangUp, "ATH", "ATH\r"},
    {controls::kPdpContext, "AT+CGDCONT", "AT+CGDCONT=1,\"IP\",\"CMWAP\"\r"},
    {controls::kPduMode, "AT+CMGF=0", "AT+CMGF=0\r"},
    {controls::kTextMode, "AT+CMGF=1", "AT+CMGF=1\r"},
    {controls::kEchoOn, "ATE1", "ATE1\r"},
    {controls::kEchoOff, "ATE0", "ATE0\r"},
    {controls::kSimCardId, "AT+SCID", "AT^SCID\r"},
    {controls::kSync, "AT+SSYNC", "AT^SSYNC=1\r"},
    {controls::kIdentify, "ATI3", "ATI3\r\r"},
    {controls::kRateQuery, "+IPR=?", "AT+IPR?\r"},
    {controls::kStoreProfile, "AT&W", "AT&W\r"},
};

// Whether port `number` can be had now: a missing device, one that another
// program holds and a terminal server that does not serve us all fail.
bool CanOpenPort(int number) {
    auto line = MakeSerialLine(PortMap::forModule().resolve("COM" + std::to_string(number)));
    StopEvent stop;
    try {
        return line->open(stop);
    } catch (const cvBaseException&) {
        return false;
    }
}

QPushButton* NamedButton(int id, const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

// The box speaks the window's language, as the About box does.
void ShowErrorBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tamsic"), text, QMessageBox::NoButton, parent);
    box.setDefaultButton(box.addButton("确定", QMessageBox::AcceptRole));
    box.exec();
}

}  // namespace

CTamsicDlg::CTamsicDlg(QWidget* parent) : QDialog(parent), messageBox_(ShowErrorBox) {
    setObjectName(QString::number(controls::kWindow));
    setWindowTitle("modem池测试程序");
    setWindowIcon(TamsicIcon());
    BuildControls();
}

CTamsicDlg::~CTamsicDlg() {
    // The watcher hands data over with a blocking call to this thread, so
    // events are served until it has let go of the line.
    port_.Close();
    WaitWhileAlive();
}

int CTamsicDlg::RateOfIndex(int index) {
    return index >= 0 && index < static_cast<int>(std::size(kRates)) ? kRates[index] : 0;
}

void CTamsicDlg::BuildControls() {
    auto* top = new QHBoxLayout;
    auto* portLabel = new QLabel("串口");
    portNumber_ = new QLineEdit("1");
    portNumber_->setObjectName(QString::number(controls::kPortNumber));
    portNumber_->setMaximumWidth(60);
    portLabel->setBuddy(portNumber_);
    auto* next = NamedButton(controls::kNextPort, "下一个串口&N");
    auto* open = NamedButton(controls::kOpen, "打开&O");
    auto* close = NamedButton(controls::kClose, "关闭&C");
    rate_ = new QComboBox;
    rate_->setObjectName(QString::number(controls::kRate));
    for (int rate : kRates) rate_->addItem(QString::number(rate));
    rate_->setCurrentIndex(0);
    for (QWidget* widget :
         {static_cast<QWidget*>(portLabel), static_cast<QWidget*>(portNumber_), static_cast<QWidget*>(next),
          static_cast<QWidget*>(open), static_cast<QWidget*>(close), static_cast<QWidget*>(rate_)}) {
        top->addWidget(widget);
    }
    top->addStretch();

    answers_ = new QListWidget;
    answers_->setObjectName(QString::number(controls::kAnswers));
    answers_->setMinimumSize(300, 300);

    auto* commands = new QGridLayout;
    int slot = 0;
    auto place = [&](QPushButton* button) {
        commands->addWidget(button, slot / 2, slot % 2);
        ++slot;
    };
    for (const auto& entry : kCommandButtons) place(AddCommandButton(entry.id, entry.caption, entry.command));
    auto* shortMessage = NamedButton(controls::kShortMessage, "发短信");
    auto* ipr9600 = NamedButton(controls::kRate9600, "+IPR=9600");
    auto* ipr115200 = NamedButton(controls::kRate115200, "+IPR=115200");
    for (QPushButton* button : {shortMessage, ipr9600, ipr115200}) place(button);
    commands->setRowStretch(slot / 2 + 1, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(answers_, 1);
    middle->addLayout(commands);

    auto* bottom = new QHBoxLayout;
    auto* customLabel = new QLabel("自定义");
    custom_ = new QLineEdit;
    custom_->setObjectName(QString::number(controls::kCustom));
    customLabel->setBuddy(custom_);
    auto* send = NamedButton(controls::kSend, "发送&S");
    auto* clear = NamedButton(controls::kClearDisplay, "清除显示&E");
    autoClear_ = new QCheckBox("自动清除显示");
    autoClear_->setObjectName(QString::number(controls::kAutoClear));
    autoClear_->setChecked(true);
    // 确定 is no default button: a Return, in the command field or after a
    // message box, must never end the program.
    auto* ok = NamedButton(controls::kOk, "确定");
    bottom->addWidget(customLabel);
    bottom->addWidget(custom_, 1);
    for (QWidget* widget : {static_cast<QWidget*>(send), static_cast<QWidget*>(clear),
                            static_cast<QWidget*>(autoClear_), static_cast<QWidget*>(ok)}) {
        bottom->addWidget(widget);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    connect(next, &QPushButton::clicked, this, &CTamsicDlg::OnNextPort);
    connect(open, &QPushButton::clicked, this, &CTamsicDlg::OnOpen);
    connect(close, &QPushButton::clicked, this, [this] { port_.Close(); });
    connect(rate_, &QComboBox::activated, this, &CTamsicDlg::OnApplyRate);
    connect(shortMessage, &QPushButton::clicked, this, &CTamsicDlg::OnShortMessage);
    connect(ipr9600, &QPushButton::clicked, this, [this] { OnSwitchRate(1, "AT+IPR=9600\r"); });
    connect(ipr115200, &QPushButton::clicked, this, [this] { OnSwitchRate(0, "AT+IPR=115200\r"); });
    connect(send, &QPushButton::clicked, this, [this] { Send(codec_.Encode(custom_->text()) + '\r'); });
    connect(custom_, &QLineEdit::returnPressed, send, &QPushButton::click);
    connect(clear, &QPushButton::clicked, answers_, &QListWidget::clear);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // X11 windows have no system menu of the application's own: the window's
    // context menu carries the about item instead.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    auto* about = new QAction("关于 Tamsic(&A)...", this);
    about->setObjectName(QString::number(controls::kAboutItem));
    connect(about, &QAction::triggered, this, &CTamsicDlg::OnAbout);
    addAction(separator);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

QPushButton* CTamsicDlg::AddCommandButton(int id, const char* caption, const QByteArray& command) {
    auto* button = NamedButton(id, caption);
    connect(button, &QPushButton::clicked, this, [this, command] { Send(command); });
    return button;
}

void CTamsicDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (started_) return;
    started_ = true;
    // The port in the field is opened as soon as the window is up.
    QTimer::singleShot(0, this, &CTamsicDlg::OnOpen);
}

void CTamsicDlg::OnOpen() {
    const int number = portNumber_->text().toInt();
    // Our own line is closed first, so that it does not make the port look
    // taken, and a second watcher is never started beside the first.
    if (port_.IsThreadAlive()) {
        port_.Close();
        WaitWhileAlive();
    }
    if (!CanOpenPort(number)) messageBox_(this, kPortInUse);
    port_.SetPortNumber(number);
    if (const int rate = RateOfIndex(rate_->currentIndex())) port_.SetBaudRate(rate);
    port_.SetHandshake(CSerialPort::kHardwareHandshake);
    port_.Open([this](const char* bytes, int count) {
        QMetaObject::invokeMethod(
            this, [this, bytes, count] { Receive(bytes, count); }, Qt::BlockingQueuedConnection);
    });
}

void CTamsicDlg::OnNextPort() {
    portNumber_->setText(QString::number(portNumber_->text().toInt() + 1));
    port_.Close();
    answers_->clear();
}

void CTamsicDlg::OnApplyRate() {
    if (const int rate = RateOfIndex(rate_->currentIndex())) port_.SetBaudRateNow(rate);
}

void CTamsicDlg::OnSwitchRate(int index, const QByteArray& command) {
    Send(command);
    rate_->setCurrentIndex(index);
    // The modem must get the command at the old rate: the PC switches only
    // once it has been written (or the line gave up on it).
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(5000 + 50 * CSerialPort::kSlotSize);
    while (port_.IsOpen() && port_.HasUnwrittenCommands() && Clock::now() < deadline) KeepResponsive(1);
    OnApplyRate();
}

void CTamsicDlg::OnShortMessage() {
    const char ctrlZ = 26;
    Send(QByteArray(1, ctrlZ) + '\r');
    KeepResponsive(100);
    Send("AT+CMGF=1\r");
    KeepResponsive(100);
    Send("AT+CMGS=\"10086\"\r");
    KeepResponsive(200);
    Send("Hello" + QByteArray(1, ctrlZ) + '\r');
    KeepResponsive(200);
}

void CTamsicDlg::OnAbout() {
    QDialog about(this);
    about.setObjectName(QString::number(controls::kAboutBox));
    about.setWindowTitle("关于 Tamsic");
    auto* layout = new QVBoxLayout(&about);
    layout->addWidget(new QLabel("Tamsic 1.0 版"));
    auto* ok = new QPushButton("确定");
    ok->setObjectName(QString::number(controls::kOk));
    connect(ok, &QPushButton::clicked, &about, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    about.exec();
}

bool CTamsicDlg::Send(const QByteArray& command) {
    if (autoClear_->isChecked() && answers_->count() >= kAutoClearLines) answers_->clear();
    if (!port_.IsOpen()) {
        messageBox_(this, kPortNotOpen);
        return false;
    }
    return port_.Queue(std::string_view(command.constData(), static_cast<std::size_t>(command.size())));
}

void CTamsicDlg::Receive(const char* bytes, int count) {
    for (const std::string& line : lines_.Feed(bytes, static_cast<std::size_t>(count))) {
        answers_->addItem(codec_.Decode(line));
    }
    answers_->scrollToBottom();
}

void CTamsicDlg::KeepResponsive(int ms) {
    for (int round = 0; round < ms; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CTamsicDlg::WaitWhileAlive() {
    for (int waited = 0; port_.IsThreadAlive() && waited < kCloseWaitMs; ++waited) KeepResponsive(1);
}

}  // namespace ostrel::tamsic
