// The end-to-end scripts click and picture the windows at the places named in
// tests/e2e/layout.sh: every line of it must describe the windows as the
// layout code makes them.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/ui/library_browser.h"
#include "playback/ui/play_list_view.h"
#include "shell/windows/about_window.h"
#include "shell/windows/information_window.h"
#include "shell/windows/main_window.h"
#include "shell/windows/main_window_places.h"
#include "shell/windows/settings_window.h"
#include "widgets/main_window_support.h"

namespace {

// One line of layout.sh: e2e_size, e2e_place, e2e_rows or e2e_point and its words.
struct LayoutLine {
  // Counts from 1 and includes the lines ReadLayout skips, so Where() points at the real line of
  // the script in a failure's trace.
  int number = 0;
  std::string kind;
  // What follows the kind. The window's name is always first; then come width and height for
  // e2e_size, control, x, y, width and height for e2e_place, control, offset and row height for
  // e2e_rows, and point name, x, y and control for e2e_point.
  std::vector<std::string> words;

  // Both at() and stoi throw, so a line with too few words or a word that is no number fails the
  // test instead of comparing garbage.
  int Int(std::size_t i) const { return std::stoi(words.at(i)); }
  std::string Where() const { return "tests/e2e/layout.sh:" + std::to_string(number); }
};

// Gives an empty list when the file cannot be opened; SetUp turns that into a failure.
std::vector<LayoutLine> ReadLayout() {
  std::ifstream in(TANDEMIA_E2E_LAYOUT);
  std::vector<LayoutLine> lines;
  std::string text;
  // The count goes up in the loop header so that a `continue` on a skipped line still counts it.
  for (int number = 1; std::getline(in, text); ++number) {
    // Without a '#', find gives npos and the whole line is kept; a line that is all comment
    // becomes empty and is skipped below.
    text = text.substr(0, text.find('#'));
    // Table lines start the line; indented ones are the helpers' bodies.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) continue;
    std::istringstream words(text);
    LayoutLine line;
    line.number = number;
    words >> line.kind;
    if (line.kind != "e2e_size" && line.kind != "e2e_place" && line.kind != "e2e_rows" &&
        line.kind != "e2e_point")
      continue;
    for (std::string word; words >> word;) line.words.push_back(word);
    lines.push_back(line);
  }
  return lines;
}

// Holds one of each window, and both browsers, filled with enough rows to measure. Each test walks
// `lines` and picks out the kinds it checks.
class E2eLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    // Four folders and four empty files give each browser list at least the four rows that the row
    // test measures.
    for (const char* name : {"uno", "dos", "tres", "cuatro"}) {
      ASSERT_TRUE(QDir(folder.path()).mkdir(name));
      QFile file(folder.path() + "/" + name + ".wav");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    std::vector<ListEntry> rows(4);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].SubItems[0] = "/m/" + std::to_string(i) + ".wav";
    // The copy goes to the tracks first and the move to the announcements last; the other way
    // round, the tracks would be given a moved-from vector.
    fake.player.Tracks.Append(rows);
    fake.player.Announcements.Append(std::move(rows));
    for (LibraryBrowser* browser :
         {static_cast<LibraryBrowser*>(&tracks), static_cast<LibraryBrowser*>(&spots)}) {
      // The listing may still be under way when ChangeDirectory returns, so the rows are counted
      // on only once Waiting() is false.
      browser->ChangeDirectory(QDir::cleanPath(folder.path()));
      ASSERT_TRUE(QTest::qWaitFor([browser] { return !browser->Waiting(); }, 10000));
    }
    for (QWidget* w :
         {static_cast<QWidget*>(&main), static_cast<QWidget*>(&tracks), static_cast<QWidget*>(&spots),
          static_cast<QWidget*>(&settings), static_cast<QWidget*>(&info)}) {
      w->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    lines = ReadLayout();
    // With no lines the loops over them would check nothing and pass, so an unreadable or nearly
    // empty file stops the test here.
    ASSERT_GT(lines.size(), 20u) << "cannot read " << TANDEMIA_E2E_LAYOUT;
  }

  // The windows a layout.sh window name stands for.
  std::vector<QWidget*> Windows(const std::string& name) {
    if (name == "main") return {&main};
    // One name stands for two windows, so each "browser" line must hold for the track browser and
    // the announcement browser alike.
    if (name == "browser") return {&tracks, &spots};
    if (name == "settings") return {&settings};
    if (name == "about") return {&about};
    if (name == "info") return {&info};
    // ASSERT macros cannot be used in a function that returns a value; the failure is recorded and
    // the empty list makes the caller's loop do nothing.
    ADD_FAILURE() << "no window named " << name;
    return {};
  }

  // A browser is asked for its add button directly; any other control is found by its object name.
  // Gives null when there is none, which callers must check.
  static QWidget* Control(QWidget* window, const std::string& name) {
    if (name == "AddButton")
      if (auto* browser = qobject_cast<LibraryBrowser*>(window)) return browser->AddButton();
    return window->findChild<QWidget*>(QString::fromStdString(name));
  }

  // Goes through mapTo because a control may sit inside a frame or page, where its own geometry is
  // relative to that parent and not to the window.
  static QRect PlaceIn(QWidget* window, QWidget* control) {
    return {control->mapTo(window, QPoint(0, 0)), control->size()};
  }

  // Members are destroyed in reverse order, so the folder, player, error recorder and launcher
  // outlive the windows built on them. Keep them declared before the windows.
  QTemporaryDir folder;
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow main{fake.player, errors, launcher};
  LibraryBrowser tracks{BrowserKind::Tracks, fake.player.Tracks, errors};
  LibraryBrowser spots{BrowserKind::Announcements, fake.player.Announcements, errors};
  SettingsWindow settings{fake.player.Settings, nullptr};
  AboutWindow about{launcher, nullptr};
  InformationWindow info{launcher, nullptr};
  std::vector<LayoutLine> lines;
};

TEST_F(E2eLayoutTest, EveryWindowAndControlIsWhereTheScriptsLookForIt) {
  for (const LayoutLine& line : lines) {
    SCOPED_TRACE(line.Where());
    if (line.kind == "e2e_size") {
      for (QWidget* window : Windows(line.words.at(0)))
        EXPECT_EQ(window->size(), QSize(line.Int(1), line.Int(2)));
    } else if (line.kind == "e2e_place") {
      // A line ending in "8 40 100 25" means top left (8, 40), 100 wide and 25 high.
      const QRect expected(line.Int(2), line.Int(3), line.Int(4), line.Int(5));
      for (QWidget* window : Windows(line.words.at(0))) {
        QWidget* control = Control(window, line.words.at(1));
        ASSERT_NE(control, nullptr) << "no control " << line.words.at(1);
        const QRect place = PlaceIn(window, control);
        EXPECT_EQ(place.topLeft(), expected.topLeft());
        EXPECT_EQ(place.height(), expected.height());
        // A label or a check box may grow to the right when the stand-in face
        // draws wider; the scripts look at its designed part.
        if (qobject_cast<QLabel*>(control) || qobject_cast<QCheckBox*>(control))
          EXPECT_GE(place.width(), expected.width());
        else
          EXPECT_EQ(place.width(), expected.width());
      }
    }
  }
}

// The scripts read the main window's places from the layout code's table: what
// bash makes of that table is the table, row for row.
TEST(E2eLayoutTable, TheScriptsSeeTheMainWindowAsTheTableHoldsIt) {
  QProcess bash;
  // The second "bash" becomes $0 and the layout file $1. The closing `true` matters: the loop's
  // status is that of its last key, and a key outside the main window would otherwise make the
  // exit code 1.
  bash.start("bash", {"-c",
                      "set -eu; source \"$1\"; for k in \"${!E2E_PLACES[@]}\"; do "
                      "[[ $k == main || $k == main.* ]] && echo \"$k ${E2E_PLACES[$k]}\"; done; true",
                      "bash", TANDEMIA_E2E_LAYOUT});
  ASSERT_TRUE(bash.waitForFinished(10000));
  ASSERT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
  std::map<std::string, std::string> seen;
  for (const QByteArray& line : bash.readAllStandardOutput().split('\n')) {
    const qsizetype space = line.indexOf(' ');
    // The output ends with a newline, so the last piece is empty and has no space; it is dropped
    // here.
    if (space > 0) seen[line.left(space).toStdString()] = line.mid(space + 1).toStdString();
  }
  std::map<std::string, std::string> table;
  for (const ControlPlace& p : MainWindowPlaces) {
    // The row "Form1" is the window itself, listed as "main" with its place set to 0 0, since the
    // other places are counted from its corner. A row X at 8, 40 sized 100 by 25 becomes "main.X"
    // with "8 40 100 25".
    const std::string name = std::string(p.Name) == "Form1" ? "main" : "main." + std::string(p.Name);
    table[name] = std::to_string(std::string(p.Name) == "Form1" ? 0 : p.Left) + " " +
                  std::to_string(std::string(p.Name) == "Form1" ? 0 : p.Top) + " " + std::to_string(p.Width) +
                  " " + std::to_string(p.Height);
  }
  EXPECT_EQ(seen, table);
}

TEST_F(E2eLayoutTest, EveryNamedPointFallsOnItsControl) {
  int points = 0;
  for (const LayoutLine& line : lines) {
    if (line.kind != "e2e_point") continue;
    SCOPED_TRACE(line.Where());
    ++points;
    for (QWidget* window : Windows(line.words.at(0))) {
      QWidget* control = Control(window, line.words.at(4));
      ASSERT_NE(control, nullptr) << "no control " << line.words.at(4);
      // childAt gives the innermost widget, which may be a part of the control, such as a list's
      // viewport; hence the ancestor check next to the plain comparison.
      QWidget* hit = window->childAt(line.Int(2), line.Int(3));
      EXPECT_TRUE(hit == control || control->isAncestorOf(hit))
          << line.words.at(1) << " lies on " << (hit ? hit->objectName().toStdString() : "nothing");
    }
  }
  // Fails if the script names no point at all, when the loop would have checked nothing.
  EXPECT_GT(points, 0);
}

TEST_F(E2eLayoutTest, EveryListsRowsLieWhereTheScriptsCountThem) {
  int lists = 0;
  for (const LayoutLine& line : lines) {
    if (line.kind != "e2e_rows") continue;
    SCOPED_TRACE(line.Where());
    ++lists;
    for (QWidget* window : Windows(line.words.at(0))) {
      auto* view = qobject_cast<QAbstractItemView*>(Control(window, line.words.at(1)));
      ASSERT_NE(view, nullptr) << "no list " << line.words.at(1);
      ASSERT_GE(view->model()->rowCount(), 4);
      const int top = PlaceIn(window, view).top();
      for (int row = 0; row < 4; ++row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        // visualRect is in the viewport's coordinates, so it is mapped from there; a frame or
        // header above the rows is thus part of the line's offset.
        const int rowTop = view->viewport()->mapTo(window, rect.topLeft()).y();
        // With the list's top at 100, an offset of 20 and rows of 17, row 3 must start at 100 + 20
        // + 51 = 171.
        EXPECT_EQ(rowTop, top + line.Int(2) + line.Int(3) * row) << "row " << row;
        // A grid line, where the list draws one, takes the row's last pixel.
        EXPECT_GE(rect.height(), line.Int(3) - 1) << "row " << row;
        EXPECT_LE(rect.height(), line.Int(3)) << "row " << row;
      }
    }
  }
  EXPECT_GT(lists, 0);
}

}  // namespace
