// The library browsers on a temporary folder: what each file list shows, what
// the add buttons append, and how unreadable folders are reported. The lists
// come from threads of their own, so each move is waited for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ui/error_report.h"
#include "library/ui/library_browser.h"
#include "lists/core/play_list.h"

namespace {

class RecordingReporter : public ErrorReporter {
 public:
  void Report(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

class CountingListener : public PlayListListener {
 public:
  void RowsAboutToBeAppended(std::size_t, std::size_t) override {}
  void RowsAppended() override { ++appends; }
  void CaptionsChanged(std::size_t, std::size_t) override {}
  void AboutToReset() override {}
  void Reset() override {}
  int appends = 0;
};

void Touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Holds back the readers that pass it until it is opened, as a share that
// stops answering holds a read.
class Gate {
 public:
  // On a reader's thread: waits until the gate is open.
  void Pass() {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    ++left_;
    changed_.notify_all();
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int Entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  bool WaitEntered(int count) {
    return WaitFor([&] { return entered_ >= count; });
  }
  bool WaitLeft(int count) {
    return WaitFor([&] { return left_ >= count; });
  }
  bool WaitOpen() {
    return WaitFor([&] { return open_; });
  }

 private:
  template <typename Done>
  bool WaitFor(Done done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), done);
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int entered_ = 0;
  int left_ = 0;
};

// Runs events until the window has every answer it asked for.
bool Settle(const LibraryBrowser& form) {
  return QTest::qWaitFor([&form] { return !form.Waiting(); }, 10000);
}

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    dir = QDir::cleanPath(tmp.path());
    for (const char* name : {"A.MP3", "b.Wav", "c.mid", "C2.mp3", "d.WMA", "e.txt", ".h.mp3"})
      Touch(dir + "/" + name);
    ASSERT_TRUE(QDir(dir).mkdir("x.wav"));
    ASSERT_TRUE(QDir(dir).mkdir(".cache"));
  }

  std::unique_ptr<LibraryBrowser> MakeTracks() {
    auto form = std::make_unique<LibraryBrowser>(BrowserKind::Tracks, list, errors);
    form->ChangeDirectory(dir);
    EXPECT_TRUE(Settle(*form));
    return form;
  }
  std::unique_ptr<LibraryBrowser> MakeAnnouncements() {
    auto form = std::make_unique<LibraryBrowser>(BrowserKind::Announcements, list, errors);
    form->ChangeDirectory(dir);
    EXPECT_TRUE(Settle(*form));
    return form;
  }

  static void Select(LibraryBrowser& form, const std::vector<int>& rows) {
    QItemSelectionModel* selection = form.FileList()->selectionModel();
    for (int row : rows)
      selection->select(form.FileList()->model()->index(row, 0), QItemSelectionModel::Select);
  }

  static QStringList FolderPaths(const LibraryBrowser& form) {
    QStringList paths;
    const QAbstractItemModel* model = form.FolderList()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      paths << model->index(row, 0).data(Qt::UserRole + 1).toString();
    return paths;
  }

  // Opens the folder list's row of `path`, as a double click does.
  static void Open(LibraryBrowser& form, const QString& path) {
    const int row = static_cast<int>(FolderPaths(form).indexOf(path));
    ASSERT_GE(row, 0) << path.toStdString();
    emit form.FolderList()->activated(form.FolderList()->model()->index(row, 0));
  }

  QTemporaryDir tmp;
  QString dir;
  PlayList list;
  RecordingReporter errors;
};

TEST_F(BrowserTest, EachBrowserListsItsOwnKindsOfFileSortedByNameWithoutHiddenFilesOrFolders) {
  auto tracks = MakeTracks();
  auto announcements = MakeAnnouncements();
  // Case-insensitive patterns and order: "b.Wav" comes before "C2.mp3".
  EXPECT_EQ(tracks->FileNames(), QStringList({"A.MP3", "b.Wav", "c.mid", "C2.mp3", "d.WMA"}));
  EXPECT_EQ(announcements->FileNames(), QStringList({"A.MP3", "b.Wav", "C2.mp3", "d.WMA"}));
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(BrowserTest, FolderListShowsAncestorsThenVisibleSubFolders) {
  auto form = MakeTracks();
  QStringList expected{"/"};
  QString path;
  for (const QString& part : dir.split('/', Qt::SkipEmptyParts)) {
    path += "/" + part;
    expected << path;
  }
  expected << dir + "/x.wav";
  EXPECT_EQ(FolderPaths(*form), expected);
}

TEST_F(BrowserTest, ActivatingFoldersMovesTheListsButNotTheProcessDirectory) {
  const QString cwd = QDir::currentPath();
  Touch(dir + "/x.wav/inner.mp3");
  auto form = MakeTracks();
  const QStringList paths = FolderPaths(*form);
  const int sub = static_cast<int>(paths.indexOf(dir + "/x.wav"));
  ASSERT_GE(sub, 0);
  emit form->FolderList()->activated(form->FolderList()->model()->index(sub, 0));
  ASSERT_TRUE(Settle(*form));
  EXPECT_EQ(form->Directory(), dir + "/x.wav");
  EXPECT_EQ(form->FileNames(), QStringList({"inner.mp3"}));

  // The first row is the root.
  emit form->FolderList()->activated(form->FolderList()->model()->index(0, 0));
  ASSERT_TRUE(Settle(*form));
  EXPECT_EQ(form->Directory(), "/");
  EXPECT_EQ(QDir::currentPath(), cwd);
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(BrowserTest, StartsAtTheProcessDirectory) {
  LibraryBrowser tracks(BrowserKind::Tracks, list, errors);
  LibraryBrowser announcements(BrowserKind::Announcements, list, errors);
  EXPECT_EQ(tracks.Directory(), QDir::cleanPath(QDir::currentPath()));
  EXPECT_EQ(announcements.Directory(), QDir::cleanPath(QDir::currentPath()));
  EXPECT_FALSE(tracks.isVisible());
  EXPECT_FALSE(announcements.isVisible());
}

// The lists are filled at the first show, but from the folder that was
// current when the window was made, not the one current at the show.
TEST_F(BrowserTest, AWindowShownLaterStillListsTheFolderOfItsCreation) {
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir));
  LibraryBrowser form(BrowserKind::Tracks, list, errors);
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  form.show();
  ASSERT_TRUE(QDir::setCurrent(cwd));
  ASSERT_TRUE(Settle(form));
  EXPECT_EQ(form.Directory(), dir);
  EXPECT_EQ(form.FileNames(), QStringList({"A.MP3", "b.Wav", "c.mid", "C2.mp3", "d.WMA"}));
  EXPECT_EQ(form.FolderList()->currentIndex().data(Qt::UserRole + 1).toString(), dir);
  EXPECT_GE(form.DriveList()->findText("/"), 0);
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(BrowserTest, AddAppendsTheSelectionInListOrderAsOneBatchAndKeepsIt) {
  list.Append(ListEntry{"01:00", {"/old.mp3"}});
  CountingListener listener;
  list.AddListener(&listener);
  auto form = MakeTracks();
  form->show();
  Select(*form, {4, 0, 2});  // selected out of order: d.WMA, A.MP3, c.mid

  form->AddButton()->click();

  ASSERT_EQ(list.RowCount(), 4u);
  EXPECT_EQ(list.Row(0).SubItems[0], "/old.mp3");
  const std::vector<std::string> expected{Bytes(dir + "/A.MP3"), Bytes(dir + "/c.mid"),
                                          Bytes(dir + "/d.WMA")};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(list.Row(i + 1).Caption, "");
    EXPECT_EQ(list.Row(i + 1).SubItems[0], expected[i]);
  }
  EXPECT_EQ(listener.appends, 1);
  EXPECT_EQ(form->FileList()->selectionModel()->selectedRows().size(), 3);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(errors.texts.empty());

  // No duplicate check: the same selection again doubles the rows.
  form->AddButton()->click();
  ASSERT_EQ(list.RowCount(), 7u);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(list.Row(i + 4).SubItems[0], expected[i]);
  list.RemoveListener(&listener);
}

TEST_F(BrowserTest, AnnouncementBrowserAppendsToItsOwnList) {
  auto form = MakeAnnouncements();
  Select(*form, {3});
  form->AddButton()->click();
  ASSERT_EQ(list.RowCount(), 1u);
  EXPECT_EQ(list.Row(0).SubItems[0], Bytes(dir + "/d.WMA"));
}

TEST_F(BrowserTest, AddWithNothingSelectedAddsAndReportsNothing) {
  auto form = MakeTracks();
  form->AddButton()->click();
  EXPECT_EQ(list.RowCount(), 0u);

  // An empty file list is the same.
  Touch(dir + "/x.wav/readme.txt");
  form->ChangeDirectory(dir + "/x.wav");
  ASSERT_TRUE(Settle(*form));
  EXPECT_EQ(form->Directory(), dir + "/x.wav");
  EXPECT_TRUE(form->FileNames().isEmpty());
  form->AddButton()->click();
  EXPECT_EQ(list.RowCount(), 0u);
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(BrowserTest, AFullListTakesWhatFitsAndSaysSoOnce) {
  list.Append(std::vector<ListEntry>(MaxListRows - 1, ListEntry{"", {"/filler.mp3"}}));
  auto form = MakeTracks();
  Select(*form, {0, 1, 2});
  form->AddButton()->click();

  EXPECT_EQ(list.RowCount(), MaxListRows);
  EXPECT_EQ(list.Row(MaxListRows - 1).SubItems[0], Bytes(dir + "/A.MP3"));
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_NE(errors.texts[0].find("m\xC3\xA1ximo de 65535"), std::string::npos) << errors.texts[0];
}

TEST_F(BrowserTest, AVanishedFolderIsReportedAndChangesNothing) {
  ASSERT_TRUE(QDir(dir).mkdir("gone"));
  auto form = MakeTracks();
  const int row = static_cast<int>(FolderPaths(*form).indexOf(dir + "/gone"));
  ASSERT_GE(row, 0);
  ASSERT_TRUE(QDir(dir).rmdir("gone"));
  Select(*form, {1});

  emit form->FolderList()->activated(form->FolderList()->model()->index(row, 0));
  ASSERT_TRUE(Settle(*form));

  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts[0], QString::fromLocal8Bit(std::strerror(ENOENT)).toStdString());
  EXPECT_EQ(form->Directory(), dir);
  EXPECT_EQ(form->FileNames().size(), 5);
  EXPECT_EQ(form->FileList()->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(list.RowCount(), 0u);
}

TEST_F(BrowserTest, AFolderWithoutReadPermissionIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  const QString locked = dir + "/locked";
  ASSERT_TRUE(QDir(dir).mkdir("locked"));
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
  auto form = MakeTracks();
  form->ChangeDirectory(locked);
  ASSERT_TRUE(Settle(*form));
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts[0], QString::fromLocal8Bit(std::strerror(EACCES)).toStdString());
  EXPECT_EQ(form->Directory(), dir);
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(JoinDirectoryAndNameTest, OneSeparatorBetweenFolderAndName) {
  struct Case {
    const char* directory;
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"/", "a.mp3", "/a.mp3"},
      {"/music", "Tema Uno.MP3", "/music/Tema Uno.MP3"},
      {"/music/", "a.wav", "/music/a.wav"},
      {"/m\xFAsica", "\xE9t\xE9.mp3", "/m\xFAsica/\xE9t\xE9.mp3"},  // bytes that are not UTF-8 stay
  };
  for (const Case& c : cases)
    EXPECT_EQ(JoinDirectoryAndName(c.directory, c.name), QByteArray(c.path))
        << c.directory << " + " << c.name;
}

// A name that is not valid UTF-8 (a Latin-1 "\xE9t\xE9.mp3" copied from an old
// disk) is shown as best it can be, and the row keeps the bytes that open it.
TEST_F(BrowserTest, ANameThatIsNotUtf8KeepsItsBytesInTheRow) {
  const QByteArray name("\xE9t\xE9.MP3");
  const QByteArray path = QFile::encodeName(dir) + "/" + name;
  const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // QTemporaryDir removes by decoded names and would miss this one.
  struct Unlink {
    QByteArray path;
    ~Unlink() { ::unlink(path.constData()); }
  } cleanup{path};
  auto form = MakeTracks();
  ASSERT_EQ(form->FileNames().size(), 6);
  Select(*form, {5});  // sorted after the ASCII names
  form->AddButton()->click();
  ASSERT_EQ(list.RowCount(), 1u);
  EXPECT_EQ(list.Row(0).SubItems[0], path.toStdString());
  struct stat info {};
  EXPECT_EQ(::stat(list.Row(0).SubItems[0].c_str(), &info), 0);
}

// A name holding a line end or the byte 1A could never come back from the
// list file: it is left out of what is added, and one box per press says
// which names and why, each as the lists show a path (bytes that are not
// UTF-8 decoded as Windows-1252).
TEST_F(BrowserTest, NamesThatAListFileCannotHoldAreLeftOutAndToldOnce) {
  const std::vector<QByteArray> unstorable = {"dos\nl\xEDneas.mp3", "retorno\r.wav", "corte\x1A.mid"};
  std::vector<std::string> made;
  for (const QByteArray& name : unstorable) {
    const QByteArray path = QFile::encodeName(dir) + "/" + name;
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ::close(fd);
    made.push_back(path.toStdString());
  }
  auto form = MakeTracks();
  ASSERT_EQ(form->FileNames().size(), 8);
  form->FileList()->selectAll();

  form->AddButton()->click();

  // The storable ones are added, in list order.
  std::vector<std::string> added;
  for (const ListEntry& row : list.Rows()) added.push_back(row.SubItems[0]);
  const std::vector<std::string> expected{Bytes(dir + "/A.MP3"), Bytes(dir + "/b.Wav"), Bytes(dir + "/c.mid"),
                                          Bytes(dir + "/C2.mp3"), Bytes(dir + "/d.WMA")};
  EXPECT_EQ(added, expected);
  ASSERT_EQ(errors.texts.size(), 1u);
  const QString told = QString::fromStdString(errors.texts[0]);
  EXPECT_TRUE(
      told.startsWith(QString::fromUtf8("No se han añadido estos archivos: su nombre lleva un salto de "
                                        "línea, un retorno de carro o el carácter 1A")))
      << errors.texts[0];
  // Each name on its own line, its line end or end-of-file byte named.
  const QStringList lines = told.split('\n');
  ASSERT_EQ(lines.size(), 4) << errors.texts[0];
  QStringList names = lines.mid(1);
  names.sort();
  EXPECT_EQ(names,
            (QStringList{dir + "/corte[1A].mid", dir + QString::fromUtf8("/dos[salto de línea]líneas.mp3"),
                         dir + "/retorno[retorno de carro].wav"}));

  form->AddButton()->click();
  EXPECT_EQ(list.RowCount(), 2 * expected.size());
  EXPECT_EQ(errors.texts.size(), 2u) << "one report per press";
  for (const std::string& path : made) ::unlink(path.c_str());
}

TEST_F(BrowserTest, ChoosingTheRootVolumeMovesTheFolderListThere) {
  auto form = MakeTracks();
  const int root = form->DriveList()->findText("/");
  ASSERT_GE(root, 0);
  emit form->DriveList()->activated(root);
  ASSERT_TRUE(Settle(*form));
  EXPECT_EQ(form->Directory(), "/");
  EXPECT_EQ(FolderPaths(*form).first(), "/");
  EXPECT_EQ(form->DriveList()->currentText(), "/");
}

TEST_F(BrowserTest, WindowLayoutAndTerminarHides) {
  auto tracks = MakeTracks();
  auto announcements = MakeAnnouncements();
  for (LibraryBrowser* form :
       {static_cast<LibraryBrowser*>(tracks.get()), static_cast<LibraryBrowser*>(announcements.get())}) {
    SCOPED_TRACE(form->objectName().toStdString());
    EXPECT_EQ(form->size(), QSize(402, 253));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->DriveList()->geometry(), QRect(8, 8, 169, 19));
    EXPECT_EQ(form->FolderList()->geometry(), QRect(8, 32, 169, 185));
    EXPECT_EQ(form->FileList()->geometry(), QRect(184, 8, 209, 209));
    EXPECT_EQ(form->FileList()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(form->AddButton()->geometry(), QRect(8, 224, 209, 25));
    EXPECT_EQ(form->DoneButton()->geometry(), QRect(224, 224, 169, 25));
    EXPECT_EQ(form->DoneButton()->text(), "Terminar");
    EXPECT_TRUE(form->DoneButton()->font().bold());
    form->show();
    form->DoneButton()->click();
    EXPECT_FALSE(form->isVisible());
  }
  EXPECT_EQ(tracks->windowTitle(), "Acceso a librerias de temas");
  EXPECT_EQ(tracks->AddButton()->text(), "Cargar temas");
  EXPECT_EQ(announcements->windowTitle(), "Acceso a librerias de locuciones");
  EXPECT_EQ(announcements->AddButton()->text(), "Cargar locuciones");
}

// The drive list is the mount table's volumes, read on a thread of its own:
// a table that is slow to come holds up neither the folders nor the files.
TEST_F(BrowserTest, TheDriveListComesFromTheMountTableAndFollowsTheFolder) {
  LibraryBrowser form(BrowserKind::Tracks, list, errors);
  auto gate = std::make_shared<Gate>();
  BrowserFileSystem fileSystem = SystemFileSystem();
  const std::string volume = Bytes(dir);
  fileSystem.readMountTable = [gate, volume] {
    gate->Pass();
    return "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
           "2 1 0:4 / /proc rw - proc proc rw\n"
           "3 1 8:2 / " +
           volume +
           " rw - ext4 /dev/sda2 rw\n"
           "4 1 8:3 / /no/such/volume rw - ext4 /dev/sdc1 rw\n";
  };
  form.SetFileSystem(fileSystem);
  form.ChangeDirectory(dir + "/x.wav");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Directory() == dir + "/x.wav"; }, 10000));
  EXPECT_EQ(form.DriveList()->count(), 0);
  EXPECT_TRUE(form.Waiting());

  gate->Open();
  ASSERT_TRUE(Settle(form));
  QStringList drives;
  for (int i = 0; i < form.DriveList()->count(); ++i) drives << form.DriveList()->itemText(i);
  QStringList expected{"/", "/no/such/volume", dir};
  drives.sort();
  expected.sort();
  EXPECT_EQ(drives, expected);
  EXPECT_EQ(form.DriveList()->currentText(), dir);  // the deepest volume that holds the folder

  // A volume that cannot be opened is reported, and the list goes back to the folder's.
  emit form.DriveList()->activated(form.DriveList()->findText("/no/such/volume"));
  ASSERT_TRUE(Settle(form));
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts[0], QString::fromLocal8Bit(std::strerror(ENOENT)).toStdString());
  EXPECT_EQ(form.Directory(), dir + "/x.wav");
  EXPECT_EQ(form.DriveList()->currentText(), dir);

  emit form.DriveList()->activated(form.DriveList()->findText("/"));
  ASSERT_TRUE(Settle(form));
  EXPECT_EQ(form.Directory(), "/");
  EXPECT_EQ(form.DriveList()->currentText(), "/");
}

// The folder "red" stands for one on a share that stops answering: its read
// waits at a gate, opened when the case ends. Should anything wait for that
// read (the GUI thread, a closing window), a watchdog opens the gate after ten
// seconds, so that the case ends and fails.
class HangingFolderTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    red = dir + "/red";
    ASSERT_TRUE(QDir(dir).mkdir("red"));
    Touch(red + "/lejos.mp3");
    watchdog = std::thread([gate = gate, rescued = rescued] {
      if (!gate->WaitOpen()) {
        *rescued = true;
        gate->Open();
      }
    });
  }
  void TearDown() override {
    gate->Open();
    if (watchdog.joinable()) watchdog.join();
    EXPECT_FALSE(*rescued) << "a hung read was waited for";
  }

  std::unique_ptr<LibraryBrowser> MakeShownAtDir() {
    auto form = std::make_unique<LibraryBrowser>(BrowserKind::Tracks, list, errors);
    BrowserFileSystem fileSystem = SystemFileSystem();
    fileSystem.patience = std::chrono::milliseconds(50);
    fileSystem.listFolder = [gate = gate, blocked = QFile::encodeName(red)](
                                const QByteArray& directory, const std::vector<QByteArray>& suffixes,
                                QString* errorText) {
      if (directory == blocked) gate->Pass();
      return ListFolder(directory, suffixes, errorText);
    };
    form->SetFileSystem(fileSystem);
    form->show();
    form->ChangeDirectory(dir);
    EXPECT_TRUE(Settle(*form));
    return form;
  }

  static bool WaitForNote(const LibraryBrowser& form) {
    return QTest::qWaitFor([&form] { return form.FolderNote()->isVisible(); }, 10000);
  }

  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::shared_ptr<std::atomic<bool>> rescued = std::make_shared<std::atomic<bool>>(false);
  std::thread watchdog;
  QString red;
};

TEST_F(HangingFolderTest, AFolderThatDoesNotAnswerIsShownEmptyWithANoteAndAnotherCanBeChosen) {
  auto form = MakeShownAtDir();
  Open(*form, red);
  // Until the patience is over, the folder shown stays.
  EXPECT_EQ(form->Directory(), dir);
  EXPECT_EQ(form->FileNames().size(), 5);

  // The note comes from the window's own events, which go on meanwhile.
  ASSERT_TRUE(WaitForNote(*form));
  EXPECT_TRUE(form->Waiting());
  EXPECT_EQ(form->Directory(), red);
  EXPECT_TRUE(form->FileNames().isEmpty());
  EXPECT_EQ(FolderPaths(*form).last(), red) << "its ancestors, and no sub-folders";
  EXPECT_EQ(form->FolderList()->currentIndex().data(Qt::UserRole + 1).toString(), red);
  EXPECT_TRUE(form->FolderNote()->text().startsWith("La carpeta no responde"))
      << form->FolderNote()->text().toStdString();

  Open(*form, dir);
  ASSERT_TRUE(Settle(*form));
  EXPECT_EQ(form->Directory(), dir);
  EXPECT_EQ(form->FileNames().size(), 5);
  EXPECT_FALSE(form->FolderNote()->isVisible());

  // The answer for the folder left comes late and changes nothing.
  gate->Open();
  ASSERT_TRUE(gate->WaitLeft(1));
  EXPECT_FALSE(
      QTest::qWaitFor([&] { return form->Directory() != dir || form->FileNames().size() != 5; }, 300));

  // Opened again, it is read again.
  Open(*form, red);
  ASSERT_TRUE(Settle(*form));
  EXPECT_EQ(form->Directory(), red);
  EXPECT_EQ(form->FileNames(), QStringList({"lejos.mp3"}));
  EXPECT_EQ(gate->Entered(), 2);
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(HangingFolderTest, ALateAnswerFillsInTheFolderStillShownAndReopeningItAddsNoSecondRead) {
  auto form = MakeShownAtDir();
  Open(*form, red);
  ASSERT_TRUE(WaitForNote(*form));
  // A folder that cannot be read, chosen meanwhile, is reported, and the one
  // shown keeps its note.
  form->ChangeDirectory(dir + "/gone");
  ASSERT_TRUE(Settle(*form));
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(form->Directory(), red);
  EXPECT_TRUE(form->FolderNote()->isVisible());

  Open(*form, red);  // its own row, the current one: the hung read is waited for again
  EXPECT_TRUE(form->Waiting());

  gate->Open();
  ASSERT_TRUE(Settle(*form));
  EXPECT_EQ(form->Directory(), red);
  EXPECT_EQ(form->FileNames(), QStringList({"lejos.mp3"}));
  EXPECT_FALSE(form->FolderNote()->isVisible());
  EXPECT_EQ(gate->Entered(), 1);

  // With its rows shown, opening its row again reads nothing.
  Open(*form, red);
  EXPECT_FALSE(form->Waiting());
  EXPECT_EQ(errors.texts.size(), 1u);
}

// A read stuck in a dead share cannot be ended: the window does not wait for
// it when it goes, and the answer, if it ever comes, finds no window.
TEST_F(HangingFolderTest, AWindowGoesAtOnceWhileItsReadHangs) {
  auto form = MakeShownAtDir();
  Open(*form, red);
  ASSERT_TRUE(gate->WaitEntered(1));
  form.reset();
  EXPECT_FALSE(*rescued) << "the window waited for its reader";
  gate->Open();
  ASSERT_TRUE(gate->WaitLeft(1));
  QTest::qWait(100);  // time for the answer to find no window
}

}  // namespace
