// Fonts and text of the Qt backend: fonts are QFonts made on the GUI thread,
// Liberation Sans standing in for Arial (metric-compatible); text coverage
// is Qt's anti-aliased rendering of white text, read from its alpha. The
// images themselves are the shared raster of platform/common.
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <map>

#include "platform/common/raster.h"
#include "platform/image.h"
#include "platform/qt/internal.h"

namespace {

std::map<int, QFont> fonts;  // GUI thread only
int nextFont = 1;

// The QFont of a logical font.
QFont makeFont(const plat::FontSpec& desc) {
  QString face = QString::fromStdString(desc.face);
  if (face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 ||
      face.compare(QLatin1String("MS Shell Dlg"), Qt::CaseInsensitive) == 0 ||
      face.compare(QLatin1String("Segoe UI"), Qt::CaseInsensitive) == 0)
    face = QStringLiteral("Liberation Sans");
  QFont f(face);
  f.setStyleHint(QFont::SansSerif);
  const int h = desc.height;
  f.setPixelSize(h < 0 ? -h : (h > 0 ? h : 12));
  if (h > 0) {
    // A positive height is the cell height (ascent + descent).
    const QFontMetrics m(f);
    const int cell = m.ascent() + m.descent();
    if (cell > 0) f.setPixelSize(std::max(1, (h * h + cell / 2) / cell));
  }
  f.setWeight(static_cast<QFont::Weight>(std::clamp(desc.weight > 0 ? desc.weight : 400, 100, 900)));
  f.setItalic(desc.italic != 0);
  f.setUnderline(desc.underline != 0);
  f.setStrikeOut(desc.strikeOut != 0);
  return f;
}

int knownFont(int font) { return fonts.count(font) ? 1 : 0; }

}  // namespace

namespace qtb {

QFont defaultFont() {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(12);
  return f;
}

QFont fontOf(int font) {
  auto it = fonts.find(font);
  return it == fonts.end() ? defaultFont() : it->second;
}

QPixmap imagePixmap(int image) {
  const int w = plat::imageWidth(image), h = plat::imageHeight(image);
  const uint32_t* px = plat::imagePixels(image);
  if (!px || w <= 0 || h <= 0) return QPixmap();
  // A 24-bit image's alpha byte is not part of the picture.
  const QImage::Format format =
      plat::imageBits(image) == 32 ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888;
  QImage view(reinterpret_cast<const uchar*>(px), w, h, w * 4, format);
  return QPixmap::fromImage(view.copy());
}

// The program's own icon for places that need one when the program names no
// image: a white clock face with a dark rim and two hands.
QIcon programIcon() {
  static QIcon icon;
  if (!icon.isNull()) return icon;
  QPixmap p(32, 32);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(0x30, 0x30, 0x40), 3));
  g.setBrush(Qt::white);
  g.drawEllipse(QRectF(2.5, 2.5, 27, 27));
  g.setPen(QPen(QColor(0x30, 0x30, 0x40), 2.5, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(16, 16), QPointF(16, 8));
  g.drawLine(QPointF(16, 16), QPointF(22, 19));
  g.end();
  icon = QIcon(p);
  return icon;
}

QIcon imageIcon(int image) {
  const QPixmap p = imagePixmap(image);
  return p.isNull() ? programIcon() : QIcon(p);
}

QIcon namedIcon(int number) { return imageIcon(plat::namedImage(number)); }

}  // namespace qtb

namespace plat {

int createFont(const FontSpec& desc) {
  if (desc.face.empty() || desc.face.size() > 31) return 0;
  int handle = 0;
  qtb::onGui([&] {
    handle = nextFont++;
    fonts[handle] = makeFont(desc);
  });
  return handle;
}

void deleteFont(int font) {
  qtb::onGui([font] { fonts.erase(font); });
}

void textSize(int font, const std::string& text, int& width, int& height) {
  width = height = 0;
  qtb::onGui([&] {
    if (!knownFont(font)) return;
    const QFontMetrics m(fonts[font]);
    width = m.horizontalAdvance(QString::fromStdString(text));
    height = m.ascent() + m.descent();
  });
}

}  // namespace plat

namespace raster {

int renderTextMask(int font, const std::string& text, TextMask& mask) {
  mask = TextMask{};
  int ok = 0;
  qtb::onGui([&] {
    if (!knownFont(font)) return;
    ok = 1;
    const QFont& f = fonts[font];
    const QFontMetrics m(f);
    const QString t = QString::fromStdString(text);
    if (t.isEmpty()) return;
    // Room for glyphs that reach out of the text's box on either side.
    const int pad = m.height();
    const int w = m.horizontalAdvance(t) + 2 * pad, h = m.ascent() + m.descent() + 2 * pad;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    {
      QPainter p(&img);
      p.setFont(f);
      p.setPen(Qt::white);
      p.drawText(pad, pad + m.ascent(), t);
    }
    mask.left = -pad;
    mask.top = -pad;
    mask.width = w;
    mask.height = h;
    mask.coverage.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
      for (int x = 0; x < w; ++x) mask.coverage[static_cast<size_t>(y) * w + x] = row[x] >> 24;
    }
  });
  return ok;
}

}  // namespace raster
