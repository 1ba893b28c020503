// The console window: pick a port and a rate, press buttons that send fixed
// AT commands or type one, and read every line the modem answers.
#pragma once

#include <QDialog>

#include <functional>

#include "tester/LineCodec.h"
#include "tester/ReceiveLines.h"
#include "tester/CSerialPort.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ostrel::tamsic {

class CTamsicDlg : public QDialog {
    Q_OBJECT

public:
    explicit CTamsicDlg(QWidget* parent = nullptr);
    ~CTamsicDlg() override;

    // Shows an error message; tests replace it so that nothing blocks.
    using MessageBox = std::function<void(QWidget* parent, const QString& text)>;
    void SetMessageBox(MessageBox show) { messageBox_ = std::move(show); }

    const CSerialPort& Port() const { return port_; }

    // The rate of a list index, or 0 outside the list.
    static int RateOfIndex(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    QPushButton* AddCommandButton(int id, const char* caption, const QByteArray& command);

    void OnOpen();
    void OnNextPort();
    void OnApplyRate();
    void OnSwitchRate(int index, const QByteArray& command);
    void OnShortMessage();
    void OnAbout();

    bool Send(const QByteArray& command);
    void Receive(const char* bytes, int count);
    // Runs pending window events for about `ms` milliseconds.
    void KeepResponsive(int ms);
    void WaitWhileAlive();

    CSerialPort port_;
    ReceiveLines lines_;
    LineCodec codec_;
    MessageBox messageBox_;
    bool started_ = false;

    QLineEdit* portNumber_ = nullptr;
    QComboBox* rate_ = nullptr;
    QListWidget* answers_ = nullptr;
    QLineEdit* custom_ = nullptr;
    QCheckBox* autoClear_ = nullptr;
};

}  // namespace ostrel::tamsic
