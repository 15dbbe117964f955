// The pictures decoded ahead of the windows must be exactly the ones Qt's own
// reader gives: a swapped channel or a wrong row stride would show in every
// button.
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include "common/ui/pictures.h"
#include "shell/startup/startup_warmup.h"

namespace {

QImage Pixels(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

TEST(StartupWarmUp, EveryPictureMatchesQtsOwnDecoding) {
  StartWarmUp();
  FinishWarmUp();
  const QStringList names = QDir(QStringLiteral(":/pictures")).entryList({QStringLiteral("*.png")});
  ASSERT_GE(names.size(), 11);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString path = QStringLiteral(":/pictures/") + name;
    const QImage expected = Pixels(QPixmap(path));
    ASSERT_FALSE(expected.isNull());
    // Asked twice: a picture used by two controls is handed out both times.
    for (int turn = 0; turn < 2; ++turn) {
      const QImage got = Pixels(Picture(path));
      ASSERT_EQ(got.size(), expected.size());
      EXPECT_TRUE(got == expected);
    }
  }
}

TEST(StartupWarmUp, MissingPictureIsNullAsWithQt) {
  StartWarmUp();
  EXPECT_TRUE(Picture(QStringLiteral(":/pictures/none.png")).isNull());
}

}  // namespace
