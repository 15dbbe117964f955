// The settings window's "Cadena" page and what the main window and the
// follower do with it: the central folder and the shop's name taken at
// "Cerrar" or Enter and refused in the error box, the announcement buttons'
// box while the list follows the folder, and a real folder's spots becoming
// the list's rows.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/central_spots.h"
#include "library/core/chain_settings.h"
#include "playback/core/scheduler.h"
#include "playback/ui/play_list_view.h"
#include "shell/central_folder_follower.h"
#include "shell/chain_page.h"
#include "shell/main_window.h"
#include "shell/settings_window.h"
#include "support/scheduler_test_access.h"
#include "text/core/windows1252.h"
#include "widgets/main_window_support.h"

namespace {

std::string Utf8(const char* windows1252) { return Windows1252ToUtf8(windows1252); }

struct Typing {
  const char* what;
  QString folder, shop;
  bool byEnter;         // Enter in the name field, else "Cerrar"
  ChainSettings kept;   // what the settings hold afterwards
  const char* refusal;  // the error box's text, Windows-1252; null: none
};

TEST(ChainPage, TakesWhatIsTypedAtCerrarOrEnterAndRefusesWhatMayNotBeKept) {
  const ChainSettings before{"/srv/antes", "Antes"};
  // clang-format off
  const Typing cases[] = {
    {"a folder and a name", "/srv/cadena", "Centro 1", false, {"/srv/cadena", "Centro 1"}, nullptr},
    {"at Enter", "/srv/cadena", "Centro 1", true, {"/srv/cadena", "Centro 1"}, nullptr},
    {"blanks around are not kept", "  /srv/cadena ", " Peñalara ", false, {"/srv/cadena", "Peñalara"}, nullptr},
    {"no folder: followed no more", "", "Antes", false, {"", "Antes"}, nullptr},
    {"a folder needs a name", "/srv/cadena", "", false, before, ShopNameMissingText},
    {"a name of letters, digits, spaces, - and _", "/srv/cadena", "Centro/1", true, before, ShopNameInvalidText},
    {"a whole path", "cadena", "Centro", false, before, CentralFolderNotWholeText},
  };
  // clang-format on
  for (const Typing& c : cases) {
    SCOPED_TRACE(c.what);
    ScheduleSettings settings;
    ChainSettings chain = before;
    RecordingErrors errors;
    SettingsWindow form(settings, nullptr);
    form.BindChain(chain, errors);
    QSignalSpy changed(&form, &SettingsWindow::ChainSettingsChanged);
    form.show();
    form.Tabs()->setCurrentWidget(form.MainPage());
    EXPECT_EQ(form.ChainTab()->FolderField()->text(), "/srv/antes");
    EXPECT_EQ(form.ChainTab()->ShopField()->text(), "Antes");
    form.ChainTab()->FolderField()->setText(c.folder);
    form.ChainTab()->ShopField()->setText(c.shop);
    EXPECT_EQ(chain, before) << "a field's text is not taken as it is typed";

    if (c.byEnter)
      QTest::keyClick(form.ChainTab()->ShopField(), Qt::Key_Return);
    else
      form.CloseButton()->click();

    EXPECT_EQ(chain, c.kept);
    EXPECT_EQ(changed.count(), c.refusal ? 0 : 1);
    if (c.refusal) {
      EXPECT_EQ(errors.texts, std::vector<std::string>{Utf8(c.refusal)});
      EXPECT_TRUE(form.isVisible()) << "a refusal keeps the window open";
      EXPECT_EQ(form.Tabs()->currentWidget(), static_cast<QWidget*>(form.ChainTab()))
          << "on the page refused";
    } else {
      EXPECT_TRUE(errors.texts.empty());
      EXPECT_EQ(form.isVisible(), c.byEnter) << "Enter takes the page and leaves the window open";
    }
  }
}

TEST(ChainPage, TheTitleBarsCloseIsRefusedAsCerrarIsAndNothingChangedSaysNothing) {
  ScheduleSettings settings;
  ChainSettings chain;
  RecordingErrors errors;
  SettingsWindow form(settings, nullptr);
  form.BindChain(chain, errors);
  QSignalSpy changed(&form, &SettingsWindow::ChainSettingsChanged);
  form.show();
  form.CloseButton()->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(changed.count(), 0) << "nothing typed, nothing changed";

  form.show();
  form.ChainTab()->FolderField()->setText(QStringLiteral("/srv/cadena"));
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(errors.texts, std::vector<std::string>{Utf8(ShopNameMissingText)});
  form.ChainTab()->ShopField()->setText(QStringLiteral("Centro"));
  EXPECT_TRUE(form.close());
  EXPECT_EQ(chain, (ChainSettings{"/srv/cadena", "Centro"}));
  EXPECT_EQ(changed.count(), 1);
}

TEST(ChainPage, ShowsWhatTheLoadReadAndTheKeyboardReachesIt) {
  ScheduleSettings settings;
  ChainSettings chain;
  RecordingErrors errors;
  SettingsWindow form(settings, nullptr);
  form.BindChain(chain, errors);
  chain = {"/media/cadena", "Norte"};  // the one-time load
  form.ShowSettings();
  EXPECT_EQ(form.ChainTab()->FolderField()->text(), "/media/cadena");
  EXPECT_EQ(form.ChainTab()->ShopField()->text(), "Norte");
  EXPECT_EQ(form.ChainTab()->FolderField()->accessibleName(), "Carpeta central");
  EXPECT_EQ(form.ChainTab()->ShopField()->accessibleName(), "Nombre de la tienda");
  for (QWidget* control : form.ChainTab()->findChildren<QWidget*>())
    EXPECT_TRUE(form.ChainTab()->rect().contains(control->geometry())) << control->objectName().toStdString();

  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.TracksField()->setFocus();
  QTest::keyClick(form.TracksField(), Qt::Key_PageDown, Qt::ControlModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(form.Tabs()->currentWidget(), static_cast<QWidget*>(form.ChainTab()));
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form.ChainTab()->FolderField()));
}

// While the list follows a central folder, the two announcement buttons say
// so and change nothing; the track list's buttons are as ever.
TEST(ChainPage, TheAnnouncementButtonsSayThatTheListFollowsTheFolder) {
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form(fake.player, errors, launcher);
  form.TickTimer()->stop();
  form.StripTimer()->stop();
  QWidget browser;
  form.SetWindows(nullptr, nullptr, nullptr, &browser);
  std::vector<ListEntry> rows(2);
  rows[0].SubItems[0] = "/srv/cadena/locuciones/a.mp3";
  rows[1].SubItems[0] = "/srv/cadena/locuciones/b.mp3";
  fake.player.Announcements.Append(std::move(rows));
  form.AnnouncementList()->selectAll();

  fake.player.Chain = {"/srv/cadena", "Centro"};
  form.AddAnnouncementsButton()->click();
  form.RemoveAnnouncementsButton()->click();
  EXPECT_EQ(errors.texts, std::vector<std::string>(2, Utf8(FollowedListText)));
  EXPECT_FALSE(browser.isVisible());
  EXPECT_EQ(fake.player.Announcements.RowCount(), 2u);

  errors.texts.clear();
  fake.player.Chain = {"", "Centro"};
  form.AddAnnouncementsButton()->click();
  EXPECT_TRUE(browser.isVisible()) << "followed no more, the browser works again";
  EXPECT_TRUE(errors.texts.empty());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct RecordingTurn : RemovalListener {
  int removals = 0;
  void RowsRemoved(const PlayList&) override { ++removals; }
};

// A real folder: its spots become rows, a file renamed into place (as
// Syncthing does) is taken once the watcher has told of it, and one that
// goes loses its row; a folder that is not there leaves the list and says so
// once.
TEST(CentralFolderFollower, TheListIsTheFolderSpotsAsTheyComeAndGo) {
  QTemporaryDir central;
  const std::string spots = central.path().toStdString() + "/locuciones";
  ASSERT_EQ(::mkdir(spots.c_str(), 0755), 0);
  Write(spots + "/b.mp3", "b");
  Write(spots + "/a.mp3", "a");
  // Written long ago, as Syncthing gives a file its time at the head office.
  struct timespec old[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
  for (const char* name : {"/a.mp3", "/b.mp3"}) ::utimensat(AT_FDCWD, (spots + name).c_str(), old, 0);
  Write(spots + "/.syncthing.c.mp3.tmp", "c");

  PlayList list;
  RecordingTurn turn;
  RecordingErrors errors;
  CentralFolderFollower follower(list, turn, errors);
  QSignalSpy looked(&follower, &CentralFolderFollower::Looked);
  follower.Follow({central.path().toStdString(), "Centro"});
  ASSERT_TRUE(looked.wait(5000));
  const auto paths = [&list] {
    std::vector<std::string> names;
    for (const ListEntry& row : list.Rows())
      names.push_back(row.SubItems[0].substr(row.SubItems[0].rfind('/') + 1));
    return names;
  };
  EXPECT_EQ(paths(), (std::vector<std::string>{"a.mp3", "b.mp3"}));

  ::utimensat(AT_FDCWD, (spots + "/.syncthing.c.mp3.tmp").c_str(), old, 0);
  ASSERT_EQ(::rename((spots + "/.syncthing.c.mp3.tmp").c_str(), (spots + "/c.mp3").c_str()), 0);
  ASSERT_EQ(::unlink((spots + "/a.mp3").c_str()), 0);
  for (int i = 0; i < 50 && paths() != std::vector<std::string>{"b.mp3", "c.mp3"}; ++i) QTest::qWait(100);
  EXPECT_EQ(paths(), (std::vector<std::string>{"b.mp3", "c.mp3"})) << "the watcher told of the change";
  EXPECT_EQ(turn.removals, 1);
  EXPECT_TRUE(errors.texts.empty());

  // The folder gone: the list stays, said once however often it is looked at.
  ASSERT_EQ(::unlink((spots + "/b.mp3").c_str()), 0);
  ASSERT_EQ(::unlink((spots + "/c.mp3").c_str()), 0);
  ASSERT_EQ(::rmdir(spots.c_str()), 0);
  looked.clear();
  for (int i = 0; i < 3; ++i) {
    follower.LookNow();
    ASSERT_TRUE(looked.wait(5000));
  }
  QTest::qWait(50);
  EXPECT_EQ(list.RowCount(), 2u);
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_NE(errors.texts[0].find("No se puede leer la carpeta central"), std::string::npos)
      << errors.texts[0];
  EXPECT_NE(errors.texts[0].find(std::strerror(ENOENT)), std::string::npos) << errors.texts[0];
}

// A look that does not come back (a share that stops answering) is said
// once, holds nothing up, and starts no second thread; its answer, when it
// comes, is taken.
TEST(CentralFolderFollower, AFolderThatDoesNotAnswerIsSaidOnceAndTriedOnlyAfterItAnswers) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> looks{0};
  };
  auto gate = std::make_shared<Gate>();
  CentralFolderReading reading;
  reading.patience = std::chrono::milliseconds(200);
  reading.look = [gate](const std::string&, std::string*) -> std::optional<std::vector<SeenFile>> {
    ++gate->looks;
    std::unique_lock lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
    return std::vector<SeenFile>{{"a.mp3", 1, 0}};
  };
  PlayList list;
  RecordingTurn turn;
  RecordingErrors errors;
  CentralFolderFollower follower(list, turn, errors, nullptr, reading);
  QSignalSpy looked(&follower, &CentralFolderFollower::Looked);
  follower.Follow({"/srv/muerta", "Centro"});
  QTest::qWait(400);
  follower.LookNow();
  follower.LookNow();
  QTest::qWait(400);
  EXPECT_TRUE(follower.Looking());
  EXPECT_EQ(gate->looks.load(), 1) << "no second thread while the first is held";
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_NE(errors.texts[0].find("/srv/muerta/locuciones\" no responde"), std::string::npos)
      << errors.texts[0];

  {
    std::lock_guard lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
  ASSERT_TRUE(looked.wait(5000));
  EXPECT_EQ(list.RowCount(), 1u);
  EXPECT_EQ(errors.texts.size(), 1u);
  // The look owed meanwhile follows.
  ASSERT_TRUE(looked.wait(5000));
  EXPECT_EQ(gate->looks.load(), 2);
}

}  // namespace
