// What the screenshot programs share: letting the window settle, waiting
// for a condition with the event loop running, and saving a widget's
// picture as NAME.png in the output folder.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

namespace ostrel::test {

inline void Settle(int ms = 300) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

inline bool WaitFor(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class Camera {
public:
    explicit Camera(std::string dir) : dir_(std::move(dir)) { std::filesystem::create_directories(dir_); }
    void Take(QWidget* widget, const std::string& name) {
        const std::string path = dir_ + "/" + name + ".png";
        if (!widget->grab().save(QString::fromStdString(path)))
            std::cerr << "cannot write " << path << "\n";
        else
            std::cout << path << "\n";
    }

    const std::string& Directory() const { return dir_; }

private:
    std::string dir_;
};

}  // namespace ostrel::test
