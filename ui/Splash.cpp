#include "ui/Splash.h"

#include <QLinearGradient>
#include <algorithm>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "ui/AppIcon.h"

namespace ostrel {
namespace {

// The built-in picture: a sky with the program's icon.
QPixmap DrawnPicture() {
    QPixmap picture(520, 320);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, QColor(0x14, 0x3c, 0x6e));
    sky.setColorAt(1, QColor(0x9c, 0xc4, 0xe8));
    painter.fillRect(picture.rect(), sky);
    painter.drawPixmap(40, 90,
                       AppIcon().pixmap(64, 64).scaled(140, 140, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    painter.end();
    return picture;
}

// The texts over the picture: the version at the bottom left, the name with
// the major version at the top right.
QPixmap WithTexts(QPixmap picture, const std::string& productName, const std::string& productVersion) {
    QPainter painter(&picture);
    const QString version = QString::fromStdString(productVersion);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(5, 300 + painter.fontMetrics().ascent()), "Version " + version);

    QFont title("Arial Black");
    title.setPixelSize(33);
    title.setWeight(QFont::Black);
    painter.setFont(title);
    painter.setPen(Qt::white);
    const QString name = QString::fromStdString(productName) + " " + version.section('.', 0, 0);
    // A name too long for its place moves left so that it stays whole.
    const int x = std::min(240, picture.width() - 5 - painter.fontMetrics().horizontalAdvance(name));
    painter.drawText(QPoint(std::max(0, x), 31 + painter.fontMetrics().ascent()), name);
    painter.end();
    return picture;
}

}  // namespace

Splash::Splash(const std::string& productName, const std::string& productVersion)
    : Splash(DrawnPicture(), productName, productVersion) {}

Splash::Splash(const QPixmap& picture, const std::string& productName, const std::string& productVersion)
    : QSplashScreen(WithTexts(picture, productName, productVersion), Qt::WindowStaysOnTopHint) {
    setObjectName("splash");
}

void Splash::CloseAfter(QWidget* window) {
    if (window) {
        window->raise();
        window->activateWindow();
    }
    QTimer::singleShot(kCloseDelayMs, this, [this] {
        close();
        emit Closed();
    });
}

// The splash can be dragged with the left button.
void Splash::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) grab_ = event->globalPosition().toPoint() - pos();
}

void Splash::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - grab_);
}

}  // namespace ostrel
