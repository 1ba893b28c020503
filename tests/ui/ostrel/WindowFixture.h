// What the window tests share: a module directory with the builtin archive
// and a port map, the program with windows started in-process on it, and
// answers to the modal dialogs that the window opens in a nested loop.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/ui/WindowControls.h"
#include "ui/WindowProgram.h"

namespace ostrel::test {

// Generous: the machine may be loaded.
inline constexpr int kWaitMs = 60000;

class WindowHome {
public:
    // The jobs find the port map through OSTREL_HOME.
    WindowHome() {
        std::filesystem::create_symlink(OSTREL_BUILTINS, home_.file("builtins.qpf"));
        qputenv("OSTREL_HOME", QByteArray::fromStdString(Path()));
    }
    ~WindowHome() { qunsetenv("OSTREL_HOME"); }

    std::string Path() const { return home_.path().string(); }
    std::string File(const std::string& name) const { return home_.file(name); }
    void Write(const std::string& name, const std::string& text) const { home_.write(name, text); }
    // Ports.ini with COM1, COM2, ... leading to the given URLs.
    void MapPorts(const std::vector<std::string>& urls) const {
        std::string map = "[Ports]\n";
        for (std::size_t i = 0; i < urls.size(); ++i) map += "COM" + std::to_string(i + 1) + "=" + urls[i] + "\n";
        home_.write("Ports.ini", map);
    }

    // The program with windows on this directory, started with `args`;
    // `beforeStart` sets it up first.
    std::unique_ptr<WindowProgram> Open(std::vector<std::string> args,
                                        const std::function<void(WindowProgram&)>& beforeStart = {},
                                        AutomationServer* server = nullptr) const {
        args.insert(args.begin(), "ostrel");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        CommandLineParser commandLine;
        commandLine.Parse(static_cast<int>(argv.size()), argv.data());
        auto program = std::make_unique<WindowProgram>(Path(), commandLine, server);
        if (beforeStart) beforeStart(*program);
        program->Start();
        return program;
    }

private:
    TempDir home_{"window-home"};
};

inline void ClickItem(QListWidget* list, const QString& name) {
    const auto items = list->findItems(name, Qt::MatchExactly);
    if (items.isEmpty()) qFatal("no entry %s", qPrintable(name));
    list->scrollToItem(items.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
}

inline QStringList SelectedNames(const QListWidget* list) {
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected()) names << list->item(row)->text();
    return names;
}

}  // namespace ostrel::test
