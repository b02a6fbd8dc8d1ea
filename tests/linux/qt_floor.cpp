// The least a Qt program does that shows a countdown each second: a 140 x 140
// translucent frameless window repainted from an image, its title and a tray
// icon's tooltip set to the remaining time, once a second; nothing drawn, no
// text, no other windows. tests/bench/linux_floor.sh measures it the way
// tests/bench/linux_wakeups.sh measures the program, as a floor for the
// program's own figures.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
struct W : QWidget {
  QImage img{140, 140, QImage::Format_ARGB32_Premultiplied};
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, img);
  }
};
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  W w;
  w.setWindowFlags(Qt::FramelessWindowHint);
  w.setAttribute(Qt::WA_TranslucentBackground);
  w.resize(140, 140);
  w.img.fill(0x80ff0000);
  w.show();
  QPixmap pm(16, 16);
  pm.fill(Qt::red);
  QSystemTrayIcon t{QIcon(pm)};
  t.show();
  int n = 600;
  QTimer tm;
  QObject::connect(&tm, &QTimer::timeout, [&] {
    --n;
    const QString text = QStringLiteral("00:%1:%2 - Countdown")
                             .arg(n / 60, 2, 10, QLatin1Char('0'))
                             .arg(n % 60, 2, 10, QLatin1Char('0'));
    w.img.fill(n % 2 ? 0x80ff0000 : 0x8000ff00);
    w.setWindowTitle(text);
    t.setToolTip(text);
    w.update();
  });
  tm.start(1000);
  return app.exec();
}
