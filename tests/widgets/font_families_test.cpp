// The families the windows name, once fontconfig has said which are
// installed: a missing family is left out, and what is drawn stays the same
// face, pixel for pixel, as Qt's own fall-back from the whole list drew.
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "common/ui/font_families.h"

namespace {

// Each case is a family list with the size and weight it is drawn at. The first test draws a case
// twice, with the list as Installed() trims it and with the whole list, and compares the trimmed
// names, the resolved family and the pixels. LookUpFamilies() runs before Installed() in both
// tests.
struct Case {
  QStringList families;
  int pixels;
  QFont::Weight weight;
};

// The windows' lists, at the sizes and weights they are drawn with.
const Case Cases[] = {
    {{"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"}, 11, QFont::Normal},
    {{"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"}, 11, QFont::Bold},
    {{"Arial", "Liberation Sans", "DejaVu Sans"}, 12, QFont::Normal},
    {{"MS Serif", "Liberation Sans", "DejaVu Sans"}, 9, QFont::Normal},
    {{"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, 11, QFont::Normal},
    {{"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"}, 13, QFont::Bold},
    {{"Arial", "Liberation Sans"}, 16, QFont::Bold},
    {{"Arial Black", "Liberation Sans", "Arimo", "DejaVu Sans"}, 22, QFont::Black},
};

// The size is in pixels, so the drawing does not depend on the screen's resolution.
QFont Font(const QStringList& families, const Case& c) {
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(c.pixels);
  font.setWeight(c.weight);
  return font;
}

QImage Drawn(const QFont& font) {
  QImage image(420, 40, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels; without the fill two equal drawings could compare as
  // different.
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, 0, 420, 40), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromUtf8("REPRODUCIR Cargar temas ñáé 0123 Wg"));
  return image;
}

TEST(FontFamilies, MissingFamiliesLeftOutAndTheSameFaceDrawn) {
  LookUpFamilies();
  const QStringList known = QFontDatabase::families();
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.families.join(", ").toStdString());
    QStringList expected;
    // Keeps the list's order, which decides the face Qt tries first. At least one family of each
    // case must be installed: a list with none comes back whole from Installed(), while `expected`
    // would be empty.
    for (const QString& family : c.families)
      if (known.contains(family, Qt::CaseInsensitive)) expected.append(family);
    const QStringList kept = Installed(c.families);
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(QFontInfo(Font(kept, c)).family(), QFontInfo(Font(c.families, c)).family());
    EXPECT_TRUE(Drawn(Font(kept, c)) == Drawn(Font(c.families, c)));
  }
}

TEST(FontFamilies, UnknownFamiliesAndListsWithNoneInstalledAreKept) {
  LookUpFamilies();
  // A name that the lookup does not know leaves the whole list as it is, even beside a known
  // family.
  const QStringList unknown = {"A Face No Window Names", "Liberation Sans"};
  EXPECT_EQ(Installed(unknown), unknown);
  // Built from what this machine lacks, so that none of the list is installed; with nothing
  // lacking, the case cannot be made and is skipped.
  QStringList missing;
  for (const char* family : {"MS Sans Serif", "MS Serif", "Tahoma", "Arial Black"})
    if (!QFontDatabase::families().contains(QLatin1String(family), Qt::CaseInsensitive))
      missing.append(family);
  if (missing.isEmpty()) GTEST_SKIP() << "every designed face is installed here";
  EXPECT_EQ(Installed(missing), missing);
}

}  // namespace
