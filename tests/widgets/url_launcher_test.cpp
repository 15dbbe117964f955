// The launcher tells the user when no program took an address (the help page,
// the maker's site, the vendor's pages, the certificate's PDF), and when the
// desktop's opener took it and failed, with the opener's own words.
#include "shell/process/url_launcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <string>
#include <vector>

#include "main_window_support.h"

TEST(DesktopUrlLauncher, AnAddressNoProgramTookIsToldWithWhatAndWhy) {
  const std::string why =
      "no hay en el sistema ning\xC3\xBAn programa que lo abra (xdg-open, del paquete xdg-utils, y un "
      "navegador)";
  const struct {
    const char* name;
    QUrl url;
    bool opened;
    std::string told;  // "" for nothing
  } cases[] = {
      {"opened", QUrl(QStringLiteral("https://www.tandemia.example")), true, ""},
      {"a web address", QUrl(QStringLiteral("https://www.tandemia.example/horarios.html")), false,
       "No se ha podido abrir \"https://www.tandemia.example/horarios.html\": " + why},
      // A local page by its path, not as an address.
      {"a local page", QUrl::fromLocalFile(QString::fromUtf8("/tienda/Música/manual.html")), false,
       "No se ha podido abrir \"/tienda/M\xC3\xBAsica/manual.html\": " + why},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingErrors errors;
    std::vector<QUrl> asked;
    DesktopUrlLauncher launcher(errors, [&](const QUrl& url, OpenerFailed) {
      asked.push_back(url);
      return c.opened;
    });
    launcher.Open(c.url);
    EXPECT_TRUE(errors.texts.empty()) << "told after the click, not inside it";
    QCoreApplication::processEvents();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], c.url);
    if (c.told.empty()) {
      EXPECT_TRUE(errors.texts.empty()) << errors.texts[0];
    } else {
      ASSERT_EQ(errors.texts.size(), 1u);
      EXPECT_EQ(errors.texts[0], c.told);
    }
  }
}

// A fake xdg-open, first on PATH, that ends as the case says; the real
// launcher starts it and the error box gets its words.
TEST(DesktopUrlLauncher, AnOpenerThatFailsIsToldWithItsWords) {
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const QString ran = bin.filePath(QStringLiteral("ran"));
  const QUrl pdf = QUrl::fromLocalFile(QStringLiteral("/tienda/informe-2025-03.pdf"));
  const std::string head = "No se ha podido abrir \"/tienda/informe-2025-03.pdf\": ";
  const struct {
    const char* name;
    const char* script;  // after "#!/bin/sh\n"
    std::string told;    // "" for nothing; without `head`, how it ends
  } cases[] = {
      {"opened", "exit 0\n", ""},
      {"no method", "echo 'no method available' >&2\nexit 3\n",
       head + "no method available (xdg-open termin\xC3\xB3 con el estado 3)"},
      {"no words", "exit 1\n", head + "xdg-open termin\xC3\xB3 con el estado 1"},
      {"killed", "kill -KILL $$\n", head + "xdg-open termin\xC3\xB3 de forma anormal"},
      // Far more than the kept output: the writer is refused it, not ended
      // nor held, and the status still comes.
      {"a flood", "head -c 100000 /dev/zero | tr '\\0' x >&2\nexit 4\n",
       " (xdg-open termin\xC3\xB3 con el estado 4)"},
  };
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(ran);
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\n: >\"" + QFile::encodeName(ran) + "\"\n" + c.script);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    RecordingErrors errors;
    DesktopUrlLauncher launcher(errors);
    EXPECT_TRUE(launcher.OpenFile(pdf)) << "xdg-open took it";
    EXPECT_TRUE(errors.texts.empty()) << "told later, not inside the call";
    if (c.told.empty()) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ran); }, 10000));
      QTest::qWait(300);
      EXPECT_TRUE(errors.texts.empty()) << errors.texts[0];
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.texts.empty(); }, 10000));
      ASSERT_EQ(errors.texts.size(), 1u);
      if (c.told.rfind(head, 0) == 0) {
        EXPECT_EQ(errors.texts[0], c.told);
      } else {
        EXPECT_EQ(errors.texts[0].rfind(head, 0), 0u) << errors.texts[0];
        EXPECT_TRUE(errors.texts[0].size() > c.told.size() &&
                    errors.texts[0].compare(errors.texts[0].size() - c.told.size(), c.told.size(), c.told) ==
                        0)
            << errors.texts[0];
        EXPECT_LT(errors.texts[0].size(), 4096u + head.size() + c.told.size())
            << "the output kept is bounded";
      }
    }
  }
  qputenv("PATH", path);
}
