// The launcher tells the user when an address could not be opened: the help
// page, the maker's site, the vendor's pages. The desktop's opener (xdg-open)
// is a stand-in on a PATH of the test's own.
#include "shell/url_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <string>
#include <vector>

#include "main_window_support.h"

namespace {

const std::string NoProgram =
    "no hay en el sistema ning\xC3\xBAn programa que lo abra (xdg-open, del paquete xdg-utils, y un "
    "navegador)";

// PATH set to a folder of the test's own for as long as it lives, holding an
// xdg-open made of `script` when it is not empty.
class OwnPath {
 public:
  explicit OwnPath(const QByteArray& script) : before_(qgetenv("PATH")) {
    if (!script.isEmpty()) {
      QFile opener(dir_.filePath(QStringLiteral("xdg-open")));
      EXPECT_TRUE(opener.open(QIODevice::WriteOnly));
      opener.write("#!/bin/sh\n" + script);
      opener.close();
      ::chmod(QFile::encodeName(opener.fileName()).constData(), 0755);
    }
    qputenv("PATH", QFile::encodeName(dir_.path()));
  }
  ~OwnPath() { qputenv("PATH", before_); }
  QString Dir() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  QByteArray before_;
};

// Runs the event loop until `errors` has a text, for at most five seconds.
void WaitForReport(const RecordingErrors& errors, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (errors.texts.empty() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

TEST(DesktopUrlLauncher, AnOpenerThatFailsIsToldInItsOwnWords) {
  const QUrl page = QUrl::fromLocalFile(QString::fromUtf8("/tienda/Música/manual.html"));
  // clang-format off
  const struct {
    const char* name;
    QByteArray script;
    std::string told;  // "" for nothing
  } cases[] = {
      {"opened", "exit 0\n", ""},
      {"no browser",
       "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n",
       "No se ha podido abrir \"/tienda/M\xC3\xBAsica/manual.html\": xdg-open: no method available for opening "
       "'file:///tienda/M%C3%BAsica/manual.html'"},
      {"failed without a word", "exit 4\n",
       "No se ha podido abrir \"/tienda/M\xC3\xBAsica/manual.html\": xdg-open ha terminado con el c\xC3\xB3" "digo 4"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnPath path(c.script);
    RecordingErrors errors;
    int fallbacks = 0;
    DesktopUrlLauncher launcher(errors, [&fallbacks](const QUrl&) {
      ++fallbacks;
      return true;
    });
    launcher.Open(page);
    EXPECT_TRUE(errors.texts.empty()) << "the opener is not waited for";
    WaitForReport(errors, c.told.empty() ? 1000 : 5000);
    EXPECT_EQ(fallbacks, 0);
    if (c.told.empty()) {
      EXPECT_TRUE(errors.texts.empty()) << errors.texts[0];
    } else {
      ASSERT_EQ(errors.texts.size(), 1u);
      EXPECT_EQ(errors.texts[0], c.told);
    }
  }
}

TEST(DesktopUrlLauncher, WithoutAnOpenerAnAddressNoProgramTookIsTold) {
  const struct {
    const char* name;
    QUrl url;
    bool taken;
    std::string told;  // "" for nothing
  } cases[] = {
      {"taken", QUrl(QStringLiteral("https://www.tandemia.example")), true, ""},
      {"a web address", QUrl(QStringLiteral("https://www.tandemia.example/horarios.html")), false,
       "No se ha podido abrir \"https://www.tandemia.example/horarios.html\": " + NoProgram},
      // A local page by its path, not as an address.
      {"a local page", QUrl::fromLocalFile(QString::fromUtf8("/tienda/Música/manual.html")), false,
       "No se ha podido abrir \"/tienda/M\xC3\xBAsica/manual.html\": " + NoProgram},
  };
  OwnPath path("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingErrors errors;
    std::vector<QUrl> asked;
    DesktopUrlLauncher launcher(errors, [&](const QUrl& url) {
      asked.push_back(url);
      return c.taken;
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
