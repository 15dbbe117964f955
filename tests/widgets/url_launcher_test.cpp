// The launcher tells the user when no program took an address: the help page,
// the maker's site, the vendor's pages.
#include "shell/url_launcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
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
    DesktopUrlLauncher launcher(errors, [&](const QUrl& url) {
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
