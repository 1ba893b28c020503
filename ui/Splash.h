// The start-up banner: a 520 x 320 picture (drawn, or a given one) with the product version at the
// bottom left and the product name with its major version at the top
// right. It closes 1500 ms after the main window is up.
#pragma once

#include <QSplashScreen>
#include <string>

namespace ostrel {

class Splash : public QSplashScreen {
    Q_OBJECT
public:
    static constexpr int kCloseDelayMs = 1500;

    Splash(const std::string& productName, const std::string& productVersion);
    Splash(const QPixmap& picture, const std::string& productName, const std::string& productVersion);
    // Gives the focus to `window` and closes the splash after the delay.
    void CloseAfter(QWidget* window);

signals:
    // The splash closed after its delay: start-up goes on.
    void Closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint grab_;
};

}  // namespace ostrel
