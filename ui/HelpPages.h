// Help: a folder "help" beside the program (or in the installed data
// directory) holds one HTML page per context number, named by the number in
// hexadecimal ("20088.html"). Without the folder help does nothing.
#pragma once

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <string>

namespace ostrel {

class HelpPages {
public:
    explicit HelpPages(const std::string& moduleDir) : folder_(QString::fromStdString(moduleDir) + "/help") {}

    // The page of a context, empty when there is none.
    QString PageOf(int context) const {
        const QString page = folder_.filePath(QString::number(context, 16) + ".html");
        return QFileInfo::exists(page) ? page : QString();
    }
    void Open(int context) const {
        const QString page = PageOf(context);
        if (!page.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(page));
    }

private:
    QDir folder_;
};

}  // namespace ostrel
