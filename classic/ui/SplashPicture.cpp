// Draws the picture that ostrel-classic shows at start-up and writes it as
// a Windows bitmap: splash_picture OUTPUT.bmp. The program reads it from
// Splash.bmp beside itself and writes its name and version over it: white
// at the top right, black at the bottom left, so the sky runs from dark to
// light.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

namespace {

// A module on its board: a chip with pins, and a bar of data going into it.
void DrawModule(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1e, 0x5a, 0x3c));
    painter.drawRoundedRect(40, 110, 170, 150, 12, 12);
    painter.setBrush(QColor(0x22, 0x22, 0x28));
    painter.drawRect(75, 145, 100, 80);
    painter.setBrush(QColor(0xc8, 0xb4, 0x6e));
    for (int i = 0; i < 6; ++i) {
        painter.drawRect(82 + i * 16, 133, 6, 12);
        painter.drawRect(82 + i * 16, 225, 6, 12);
    }
    painter.setBrush(QColor(0xf0, 0xf0, 0xf0));
    for (int i = 0; i < 5; ++i) painter.drawRect(230 + i * 28, 178, 18, 14);
    painter.drawPolygon(QPolygon({QPoint(372, 170), QPoint(396, 185), QPoint(372, 200)}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: splash_picture OUTPUT.bmp\n");
        return 2;
    }
    QImage picture(520, 320, QImage::Format_RGB888);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, QColor(0x10, 0x30, 0x28));
    sky.setColorAt(1, QColor(0xb4, 0xdc, 0xc8));
    painter.fillRect(picture.rect(), sky);
    DrawModule(painter);
    painter.end();
    if (!picture.save(argv[1], "BMP")) {
        std::fprintf(stderr, "splash_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
