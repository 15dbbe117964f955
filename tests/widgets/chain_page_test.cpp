// The settings window's "Cadena" page and what the main window and the
// follower do with it: the central folder and the shop's name taken at
// "Cerrar" or Enter and refused in the error box, the announcement buttons'
// box while the list follows the folder, and a real folder's spots becoming
// the list's rows.
#include <QLineEdit>
#include <QListView>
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
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/central_spots.h"
#include "library/core/chain_settings.h"
#include "library/ui/library_browser.h"
#include "playback/core/scheduler.h"
#include "playback/ui/play_list_view.h"
#include "shell/player/central_folder_follower.h"
#include "shell/windows/chain_page.h"
#include "shell/windows/main_window.h"
#include "shell/windows/settings_window.h"
#include "support/scheduler_test_access.h"
#include "text/core/windows1252.h"
#include "widgets/main_window_support.h"

namespace {

std::string Utf8(const char* windows1252) { return Windows1252ToUtf8(windows1252); }

// A settings window bound to chain settings of its own and a recording error box.
struct ChainForm {
  ScheduleSettings settings;
  ChainSettings chain;
  RecordingErrors errors;
  SettingsWindow form{settings, nullptr};
  explicit ChainForm(ChainSettings start = {}) : chain(std::move(start)) { form.BindChain(chain, errors); }
};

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
    ChainForm page(before);
    SettingsWindow& form = page.form;
    const ChainSettings& chain = page.chain;
    const RecordingErrors& errors = page.errors;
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
  ChainForm page;
  SettingsWindow& form = page.form;
  ChainSettings& chain = page.chain;
  RecordingErrors& errors = page.errors;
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
  ChainForm page;
  SettingsWindow& form = page.form;
  ChainSettings& chain = page.chain;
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
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(form.Tabs()->currentWidget(), static_cast<QWidget*>(form.ChainTab()));
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form.ChainTab()->FolderField()));
}

// The browse button's folder browser lists folders only, starts at the folder
// typed, and its button puts the folder shown into the field.
TEST(ChainPage, TheFolderBrowserChoosesTheFolderShown) {
  QTemporaryDir start, other;
  ASSERT_EQ(::mkdir((other.path().toStdString() + "/locuciones").c_str(), 0755), 0);
  std::ofstream(other.path().toStdString() + "/aviso.mp3") << "x";
  ChainForm page;
  SettingsWindow& form = page.form;
  ChainSettings& chain = page.chain;
  RecordingErrors& errors = page.errors;
  form.show();
  form.ChainTab()->FolderField()->setText(start.path());
  form.ChainTab()->BrowseButton()->click();
  LibraryBrowser* browser = form.ChainTab()->FolderBrowser();
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->isVisible());
  EXPECT_EQ(browser->windowTitle(), "Elegir la carpeta central");
  EXPECT_EQ(browser->AddButton()->text(), "Elegir esta carpeta");
  for (int i = 0; i < 50 && browser->Waiting(); ++i) QTest::qWait(50);
  EXPECT_EQ(browser->Directory(), start.path());

  browser->ChangeDirectory(other.path());
  for (int i = 0; i < 50 && (browser->Waiting() || browser->Directory() != other.path()); ++i)
    QTest::qWait(50);
  ASSERT_EQ(browser->Directory(), other.path());
  EXPECT_TRUE(browser->FileNames().isEmpty()) << "files are not for choosing here";
  EXPECT_GT(browser->FolderList()->model()->rowCount(), 0) << "its folders are listed";
  browser->AddButton()->click();
  EXPECT_FALSE(browser->isVisible());
  EXPECT_EQ(form.ChainTab()->FolderField()->text(), other.path());
  form.ChainTab()->ShopField()->setText(QStringLiteral("Centro"));
  form.CloseButton()->click();
  EXPECT_EQ(chain, (ChainSettings{other.path().toStdString(), "Centro"}));
  EXPECT_TRUE(errors.texts.empty());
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
  EXPECT_EQ(follower.LooksLeftBehind(), 1) << "the held thread is counted past its patience";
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
  EXPECT_EQ(follower.LooksLeftBehind(), 0);
  // The look owed meanwhile follows.
  ASSERT_TRUE(looked.wait(5000));
  EXPECT_EQ(gate->looks.load(), 2);
}

// A look whose answer is no longer wanted (the shop follows another folder,
// or the follower goes) counts as left behind at once, within its patience,
// until its thread comes back.
TEST(CentralFolderFollower, ALookGivenUpCountsAsLeftBehindUntilItReturns) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  CentralFolderReading reading;
  reading.patience = std::chrono::minutes(10);
  reading.look = [gate](const std::string& folder, std::string*) -> std::optional<std::vector<SeenFile>> {
    if (folder.rfind("/srv/muerta", 0) == 0) {
      std::unique_lock lock(gate->mutex);
      gate->opened.wait(lock, [&] { return gate->open; });
    }
    return std::vector<SeenFile>{};
  };
  const auto open = [&gate] {
    {
      std::lock_guard lock(gate->mutex);
      gate->open = true;
    }
    gate->opened.notify_all();
  };
  PlayList list;
  RecordingTurn turn;
  RecordingErrors errors;
  {
    CentralFolderFollower follower(list, turn, errors, nullptr, reading);
    QSignalSpy looked(&follower, &CentralFolderFollower::Looked);
    follower.Follow({"/srv/muerta", "Centro"});
    QTest::qWait(100);
    EXPECT_EQ(follower.LooksLeftBehind(), 0) << "within its patience, it is awaited";
    follower.Follow({"/srv/viva", "Centro"});
    EXPECT_EQ(follower.LooksLeftBehind(), 1);
    ASSERT_TRUE(looked.wait(5000)) << "the new folder's look answers";
    EXPECT_EQ(follower.LooksLeftBehind(), 1);
    open();
    for (int i = 0; i < 100 && follower.LooksLeftBehind() > 0; ++i) QTest::qWait(20);
    EXPECT_EQ(follower.LooksLeftBehind(), 0);
    EXPECT_TRUE(errors.texts.empty());
  }
  {
    std::lock_guard lock(gate->mutex);
    gate->open = false;
  }
  // The follower goes while its look is held: it is not waited for.
  auto stuck = std::make_unique<CentralFolderFollower>(list, turn, errors, nullptr, reading);
  stuck->Follow({"/srv/muerta", "Centro"});
  QTest::qWait(50);
  stuck.reset();
  open();
}

// A look that throws (no memory for a folder of a million names) answers as
// a folder that cannot be read: said once, and the next look still runs.
TEST(CentralFolderFollower, ALookThatThrowsIsAnUnreadableFolder) {
  auto looks = std::make_shared<std::atomic<int>>(0);
  CentralFolderReading reading;
  reading.look = [looks](const std::string&, std::string*) -> std::optional<std::vector<SeenFile>> {
    ++*looks;
    throw std::runtime_error("sin memoria");
  };
  PlayList list;
  RecordingTurn turn;
  RecordingErrors errors;
  CentralFolderFollower follower(list, turn, errors, nullptr, reading);
  QSignalSpy looked(&follower, &CentralFolderFollower::Looked);
  follower.Follow({"/srv/cadena", "Centro"});
  ASSERT_TRUE(looked.wait(5000));
  EXPECT_FALSE(follower.Looking());
  for (int i = 0; i < 100 && errors.texts.empty(); ++i) QTest::qWait(10);  // the box is posted
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_NE(errors.texts[0].find("locuciones\": sin memoria"), std::string::npos) << errors.texts[0];
  follower.LookNow();
  ASSERT_TRUE(looked.wait(5000));
  EXPECT_EQ(looks->load(), 2);
  QTest::qWait(50);
  EXPECT_EQ(errors.texts.size(), 1u) << "said once";
}

// The central folder's programacion.csv is read with each look: its
// schedules are the spots', one that cannot be read keeps those read before
// and is said once, and they go when no central folder is followed.
TEST(CentralFolderFollower, TheSpotsScheduleIsTheCentralFoldersProgramme) {
  auto readable = std::make_shared<std::atomic<bool>>(true);
  CentralFolderReading reading;
  reading.look = [](const std::string&, std::string*) { return std::optional(std::vector<SeenFile>{}); };
  reading.schedules = [readable](const std::string& central) {
    CentralSchedulesRead read;
    if (!*readable) {
      read.Failure = "Input/output error";
      return read;
    }
    AnnouncementSchedule closing;
    closing.Ranges = {{20 * 60, 24 * 60}};
    read.Content.emplace();
    read.Content->Entries = {{central + "/locuciones/cierre.mp3", closing}};
    return read;
  };
  PlayList list;
  RecordingTurn turn;
  RecordingErrors errors;
  CentralFolderFollower follower(list, turn, errors, nullptr, reading);
  QSignalSpy looked(&follower, &CentralFolderFollower::Looked);
  QSignalSpy following(&follower, &CentralFolderFollower::FollowingChanged);
  const std::string closing = "/srv/cadena/locuciones/cierre.mp3";

  follower.Follow({"/srv/cadena", "Centro"});
  ASSERT_TRUE(looked.wait(5000));
  ASSERT_EQ(following.count(), 1);
  EXPECT_TRUE(following.at(0).at(0).toBool());
  ASSERT_NE(follower.Schedules().Find(closing), nullptr);
  LocalTime evening{{2027, 1, 5}, 1, 21 * 60, 0}, morning{{2027, 1, 5}, 1, 9 * 60, 0};
  EXPECT_TRUE(follower.Schedules().Within(closing, evening));
  EXPECT_FALSE(follower.Schedules().Within(closing, morning));

  *readable = false;
  for (int i = 0; i < 2; ++i) {
    follower.LookNow();
    ASSERT_TRUE(looked.wait(5000));
  }
  QTest::qWait(50);
  EXPECT_NE(follower.Schedules().Find(closing), nullptr) << "kept as read before";
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_NE(errors.texts[0].find("programacion.csv\": Input/output error"), std::string::npos)
      << errors.texts[0];

  follower.Follow({});
  EXPECT_EQ(follower.Schedules().Find(closing), nullptr);
  ASSERT_EQ(following.count(), 2);
  EXPECT_FALSE(following.at(1).at(0).toBool());
}

}  // namespace
