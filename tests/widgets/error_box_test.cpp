// The error box: the full-stop rule, its look, that a report made while a box
// is open is not stacked on it but gathered into the next one, and that a
// huge text is shown cut.
#include <QMessageBox>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "shell/boxes/error_box.h"
#include "widgets/main_window_support.h"

namespace {

struct FullStopCase {
  const char* text;
  const char* shown;
};

void PrintTo(const FullStopCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FullStopTest : public ::testing::TestWithParam<FullStopCase> {};

TEST_P(FullStopTest, AddsAStopOnlyAfterACharacterThatSortsAfterIt) {
  EXPECT_EQ(WithFullStop(GetParam().text), GetParam().shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, FullStopTest,
    ::testing::Values(FullStopCase{"No MCI device open", "No MCI device open."},
                      FullStopCase{"Ya termina.", "Ya termina."},
                      FullStopCase{"Fallo!", "Fallo!"},            // '!' sorts before '.'
                      FullStopCase{"(error -", "(error -"},        // '-' sorts before '.'
                      FullStopCase{"I/O error 28", "I/O error 28."},  // digits sort after
                      FullStopCase{"ruta/", "ruta/."},             // '/' is just after '.'
                      FullStopCase{"dirección", "dirección."},     // a UTF-8 letter
                      FullStopCase{"", ""}));
// clang-format on

TEST(ErrorBoxTest, ShowsTheTextTitledTandemiaWithTheErrorIconAndOneAceptar) {
  ErrorBox errors;
  BoxAnswerer answerer({"Aceptar"});
  errors.Report("No se puede abrir el archivo");
  ASSERT_EQ(answerer.seen.size(), 1u);
  const SeenBox& box = answerer.seen[0];
  EXPECT_EQ(box.title, "Tandemia");
  EXPECT_EQ(box.text, "No se puede abrir el archivo.");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, QStringList{"Aceptar"});
  EXPECT_EQ(errors.OpenBox(), nullptr);
}

TEST(ErrorBoxTest, ReportWhileABoxIsOpenWaitsForItAndShowsTheSameTextOnce) {
  ErrorBox errors;
  int reportsInsideTheBox = 0;
  QMessageBox* firstBox = nullptr;
  bool stacked = false;
  // While the first box is open, two ticks report: a new fault, then again the
  // fault already on screen, then the new one once more.
  BoxAnswerer answerer({"Aceptar", "Aceptar"}, [&](QMessageBox* box) {
    if (reportsInsideTheBox++ > 0) return;
    firstBox = box;
    errors.Report("Segundo fallo");
    errors.Report("Primer fallo");
    errors.Report("Segundo fallo");
    int visible = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++visible;
    stacked = visible != 1 || errors.OpenBox() != box;
  });
  errors.Report("Primer fallo");
  ASSERT_NE(firstBox, nullptr);
  EXPECT_FALSE(stacked) << "a second box opened over the first";
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(answerer.seen[0].text, "Primer fallo.");
  EXPECT_EQ(answerer.seen[1].text, "Segundo fallo.");
  EXPECT_EQ(errors.ShownCount(), 2);
  EXPECT_EQ(errors.OpenBox(), nullptr);
}

// Reports that come while a box is open are gathered into the one box that
// follows it: the first few texts, then how many more. However many come, at
// most one box waits.
TEST(ErrorBoxTest, ThreeHundredReportsWhileABoxIsOpenGiveOneBoxAfterIt) {
  ErrorBox errors;
  int visibleBoxesAtMost = 0;
  BoxAnswerer answerer({"Aceptar", "Aceptar"}, [&](QMessageBox* box) {
    if (box->text() != "Primer fallo.") return;
    for (int i = 1; i <= 300; ++i) errors.Report("/musica/pista" + std::to_string(i) + ".mp3: no existe");
    errors.Report("Primer fallo");                   // the text on screen is not gathered again
    errors.Report("/musica/pista1.mp3: no existe");  // nor one already gathered
    int visible = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++visible;
    visibleBoxesAtMost = std::max(visibleBoxesAtMost, visible);
  });
  errors.Report("Primer fallo");
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(visibleBoxesAtMost, 1);
  EXPECT_EQ(errors.ShownCount(), 2);
  const QStringList lines = answerer.seen[1].text.split('\n');
  ASSERT_EQ(lines.size(), 6) << answerer.seen[1].text.toStdString();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[i], QString("/musica/pista%1.mp3: no existe.").arg(i + 1));
  EXPECT_EQ(lines[5], QString::fromUtf8("… y 295 errores más."));
  EXPECT_EQ(answerer.seen[1].title, "Tandemia");
  EXPECT_EQ(answerer.seen[1].icon, QMessageBox::Critical);
}

TEST(ErrorBoxTest, TheGatheredBoxCountsOneMoreInTheSingular) {
  ErrorBox errors;
  BoxAnswerer answerer({"Aceptar", "Aceptar"}, [&](QMessageBox* box) {
    if (box->text() != "Primero.") return;
    for (int i = 1; i <= 6; ++i) errors.Report("Fallo " + std::to_string(i));
  });
  errors.Report("Primero");
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_TRUE(answerer.seen[1].text.endsWith(QString::fromUtf8("Fallo 5.\n… y 1 error más.")))
      << answerer.seen[1].text.toStdString();
}

// A huge text (a damaged list row of megabytes) would hold the window still
// while the box lays it out: the box shows its head and its tail, cut in the
// middle.
TEST(ErrorBoxTest, AHugeTextIsShownCutInTheMiddle) {
  const std::string longPath = "/media/INICIO/" + std::string(10 * 1024 * 1024, 'a') + "/FINAL.mp3";
  std::string manyLines;
  for (int i = 0; i < 100000; ++i) manyLines += "linea " + std::to_string(i) + "\n";
  manyLines += "ultima";
  const std::string accents = std::string(3000, 'x') + "ñandú" + std::string(3000, 'y') + " ñu";
  for (const std::string& text : {longPath, manyLines, accents}) {
    ErrorBox errors;
    BoxAnswerer answerer({"Aceptar"});
    errors.Report(text);
    ASSERT_EQ(answerer.seen.size(), 1u);
    const QString shown = answerer.seen[0].text;
    const QString whole = QString::fromStdString(text);
    EXPECT_LE(shown.size(), 1200);
    EXPECT_LE(shown.count('\n'), 30);
    EXPECT_TRUE(shown.contains(QString::fromUtf8("…")));
    EXPECT_TRUE(whole.startsWith(shown.left(20))) << "the head is kept";
    EXPECT_TRUE(shown.endsWith(whole.right(20) + ".")) << "the tail is kept, with the full stop";
    // A long run without blanks can be wrapped within the box's width.
    int run = 0, longest = 0;
    for (const QChar c : answerer.seen[0].rawText) {
      run = c.isSpace() || c == QChar(0x200B) ? 0 : run + 1;
      longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 50);
  }
}

TEST(ErrorBoxTest, AShortTextIsShownWhole) {
  const std::string text = "Línea uno\nLínea dos: /ruta/con/acentos/canción.mp3";
  ErrorBox errors;
  BoxAnswerer answerer({"Aceptar"});
  errors.Report(text);
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].text, QString::fromStdString(text + "."));
}

TEST(ErrorBoxTest, AReportLaterWaitsUntilTheCurrentHandlerHasReturned) {
  RecordingErrors errors;
  ReportLater(errors, "No se puede reproducir sonido");
  EXPECT_TRUE(errors.texts.empty()) << "reported from inside the caller";
  QCoreApplication::processEvents();
  EXPECT_EQ(errors.texts, std::vector<std::string>{"No se puede reproducir sonido"});
}

}  // namespace
