// The error box: the full-stop rule, its look, and that a report made while a
// box is open is not stacked on it.
#include <QMessageBox>
#include <gtest/gtest.h>

#include "shell/error_box.h"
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
    stacked = QApplication::activeModalWidget() != box || errors.OpenBox() != box;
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

TEST(ErrorBoxTest, AReportLaterWaitsUntilTheCurrentHandlerHasReturned) {
  RecordingErrors errors;
  ReportLater(errors, "No se puede reproducir sonido");
  EXPECT_TRUE(errors.texts.empty()) << "reported from inside the caller";
  QCoreApplication::processEvents();
  EXPECT_EQ(errors.texts, std::vector<std::string>{"No se puede reproducir sonido"});
}

}  // namespace
