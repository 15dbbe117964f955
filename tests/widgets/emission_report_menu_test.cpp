// The certificate from the announcement list's context menu, as a user
// reaches it: the right button on the list, "Informe de emisiones…" by its
// key, the month, then the PDF opened by the desktop's viewer; and what the error box
// says when the month has no log or no viewer takes the PDF.
#include "shell/windows/emission_report_menu.h"

#include "shell/windows/announcement_menu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

#include "playback/ui/play_list_view.h"
#include "report/ui/emission_report_files.h"
#include "shell/windows/main_window.h"
#include "widgets/main_window_support.h"

namespace {

struct RefusingLauncher : UrlLauncher {
  void Open(const QUrl&) override {}
  bool OpenFile(const QUrl&) override { return false; }
};

// Waits, bounded, for `done`, running the event loop.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000) {
  for (int waited = 0; waited < milliseconds; waited += 10) {
    if (done()) return true;
    QTest::qWait(10);
  }
  return done();
}

ReportMonth ThisMonth() { return ReportMonth{QDate::currentDate().year(), QDate::currentDate().month()}; }

void WriteLog(const QTemporaryDir& dir, const ReportMonth& month) {
  std::ofstream(dir.filePath(QString::fromStdString(ReportLogFileName(month))).toStdString(),
                std::ios::binary)
      << "\xEF\xBB\xBF"
         "fecha;hora;lista;archivo;título;artista;resultado;segundos;final\r\n"
         "05/03/2025;10:33:40;locución;/l/oferta.wav;;;emitido;;\r\n"
         "05/03/2025;10:34:10;locución;/l/oferta.wav;;;fin;30;completo\r\n";
}

TEST(EmissionReportMenuTest, TheRightButtonTheMonthAndThePdfOpens) {
  QTemporaryDir dir;
  WriteLog(dir, ThisMonth());
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form{fake.player, errors, launcher};
  fake.player.StartDirectory = dir.path().toStdString();
  form.show();
  bool done = false;
  form.ReportMenu()->SetDoneHandler([&done] { done = true; });

  QStringList offered;
  bool menuSeen = false;
  // The box's width beyond its title's: a window manager's title bar holds an
  // icon and three buttons beside it (under openbox a box of 200 px showed
  // "Inform… iones").
  QString title;
  int titleRoom = 0;
  // The menu: its one entry, chosen with the keys; then the month's box:
  // the newest month, taken with Enter.
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      menuSeen = true;
      // Away from any row (the list is empty), the certificate alone can be chosen.
      const QList<QAction*> actions = menu->actions();
      EXPECT_EQ(actions.size(), 4);
      EXPECT_EQ(actions.value(3)->text(), AnnouncementMenu::ReportText());
      EXPECT_FALSE(actions.value(0)->isEnabled());
      QTest::keyClick(menu, Qt::Key_I);
      return;
    }
    if (auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
      offered = box->comboBoxItems();
      title = box->windowTitle();
      QFont bold = box->font();
      bold.setBold(true);
      titleRoom = box->width() - QFontMetrics(bold).horizontalAdvance(title);
      box->findChild<QComboBox*>()->setFocus();
      QTest::keyClick(box, Qt::Key_Return);
      answer.stop();
    }
  });
  answer.start();
  QWidget* viewport = form.AnnouncementList()->viewport();
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), viewport->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(viewport, &click);
  ASSERT_TRUE(WaitFor([&] { return done; })) << "no certificate was made";
  EXPECT_TRUE(menuSeen);
  ASSERT_EQ(offered.size(), 24);
  EXPECT_EQ(offered[0].toStdString(), ReportMonthName(ThisMonth()));
  EXPECT_EQ(title, "Informe de emisiones");
  EXPECT_GE(titleRoom, 4 * 24) << "a title bar cuts the title";

  const std::string pdf = DefaultReportPath(dir.path().toStdString(), ThisMonth());
  EXPECT_TRUE(errors.texts.empty()) << errors.texts[0];
  ASSERT_EQ(launcher.urls.size(), 1u);
  EXPECT_EQ(launcher.urls[0].toLocalFile().toStdString(), pdf);
  EXPECT_GT(QFileInfo(QString::fromStdString(pdf)).size(), 1000);
  std::ifstream csv(CsvPathFor(pdf), std::ios::binary);
  std::string header, row;
  std::getline(csv, header);
  std::getline(csv, row);
  EXPECT_EQ(row,
            "oferta;/l/oferta.wav;1;0;0;0;05/03/2025;10:33:40;05/03/2025;10:33:40;05/03/2025 10:33:40;0;;"
            "siempre\r")
      << "a spot without a schedule always runs";
}

TEST(EmissionReportMenuTest, TheErrorBoxSaysWhyNot) {
  QTemporaryDir dir;
  WriteLog(dir, ReportMonth{2025, 3});
  QTableView list;
  RecordingErrors errors;
  RefusingLauncher launcher;
  EmissionReportMenu menu(
      &list, [&dir] { return dir.path().toStdString(); }, errors, launcher);
  int done = 0;
  menu.SetDoneHandler([&done] { ++done; });

  menu.MakeReport(ReportMonth{2025, 4});
  ASSERT_TRUE(WaitFor([&] { return done == 1; }));
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts[0].rfind("No se puede leer el registro de emisiones: " + dir.path().toStdString() +
                                      "/registro-2025-04.csv: ",
                                  0),
            0u)
      << errors.texts[0];

  menu.MakeReport(ReportMonth{2025, 3});
  ASSERT_TRUE(WaitFor([&] { return done == 2; }));
  ASSERT_EQ(errors.texts.size(), 2u);
  EXPECT_EQ(errors.texts[1], "No se puede abrir el informe de emisiones con el visor del escritorio: " +
                                 dir.path().toStdString() + "/informe-2025-03.pdf");
}

}  // namespace
