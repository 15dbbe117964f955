// Saving into the files the user set up: links saved through, permissions,
// owners and read-only files kept, and folders that let the player write its
// files but not make new ones.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "library/core/state_files.h"
#include "state_test_support.h"

namespace {

using statetest::Folder;
using statetest::LimitFileSize;
using statetest::ListOf;
using statetest::ReadBytes;
using statetest::Row;
using statetest::RunInChild;
using statetest::WriteBytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string NewTracks = "\r\n/nuevo/tema.mp3\r\n";
const std::string NewConfig = "1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n";

void SaveOneTrack(const std::string& directory) {
  SaveState(directory, ScheduleSettings{}, ListOf({Row("", "/nuevo/tema.mp3")}), PlayList{});
}

// The save's error text, or "" when it saved.
std::string SaveError(const std::string& directory) {
  try {
    SaveOneTrack(directory);
  } catch (const StateFileError& e) {
    return e.what();
  }
  return "";
}

struct stat Stat(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string LinkText(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path text = std::filesystem::read_symlink(path, ec);
  return ec ? "<not a link: " + ec.message() + ">" : text.string();
}

// ---------------------------------------------------------------- links

TEST(SavingThroughLinks, TheLinkStaysAndItsTargetIsReplaced) {
  // clang-format off
  const struct {
    const char* what;
    bool targetThere;
    // The link's text, given the folder of the state files and the shared folder.
    std::string (*link)(const std::string& shop, const std::string& shared);
    bool chain;  // lista_1.dat links to enlace.dat, which links to the target
  } cases[] = {
      {"absolute", true, [](const std::string&, const std::string& shared) { return shared + "/temas.dat"; }, false},
      {"relative", true, [](const std::string&, const std::string&) { return std::string("../compartido/temas.dat"); },
       false},
      {"chain", true, [](const std::string&, const std::string& shared) { return shared + "/temas.dat"; }, true},
      {"dangling", false, [](const std::string&, const std::string&) { return std::string("../compartido/temas.dat"); },
       false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folder root;
    const std::string shop = root / "tienda", shared = root / "compartido";
    ASSERT_EQ(mkdir(shop.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    const std::string target = shared + "/temas.dat";
    if (c.targetThere) {
      WriteBytes(target, "\r\n/viejo.mp3\r\n");
      ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    }
    const std::string linkText = c.link(shop, shared);
    const std::string link = shop + "/" + TrackListFileName;
    if (c.chain) {
      ASSERT_EQ(symlink(linkText.c_str(), (shop + "/enlace.dat").c_str()), 0);
      ASSERT_EQ(symlink("enlace.dat", link.c_str()), 0);
    } else {
      ASSERT_EQ(symlink(linkText.c_str(), link.c_str()), 0);
    }

    SaveOneTrack(shop);

    EXPECT_EQ(LinkText(link), c.chain ? std::string("enlace.dat") : linkText);
    if (c.chain) {
      EXPECT_EQ(LinkText(shop + "/enlace.dat"), linkText);
    }
    EXPECT_EQ(ReadBytes(target), NewTracks);
    // A file the save makes gets the mode of any new file.
    EXPECT_EQ(Stat(target).st_mode & 07777, c.targetThere ? 0640u : NewFileMode());
    EXPECT_EQ(ReadBytes(shop + "/" + ConfigFileName), NewConfig);
    // No temporary is left in either folder.
    std::vector<std::string> inShared;
    for (const auto& entry : std::filesystem::directory_iterator(shared))
      inShared.push_back(entry.path().filename().string());
    EXPECT_THAT(inShared, ElementsAre("temas.dat"));
    std::vector<std::string> inShop;
    for (const auto& entry : std::filesystem::directory_iterator(shop))
      inShop.push_back(entry.path().filename().string());
    std::sort(inShop.begin(), inShop.end());
    if (c.chain) {
      EXPECT_THAT(inShop, ElementsAre(ConfigFileName, "enlace.dat", TrackListFileName));
    } else {
      EXPECT_THAT(inShop, ElementsAre(ConfigFileName, TrackListFileName));
    }
  }
}

TEST(SavingThroughLinks, ALinkIntoAMissingFolderFailsWithTheSystemsText) {
  Folder folder;
  const std::string link = folder / TrackListFileName;
  ASSERT_EQ(symlink((folder / "no/existe/temas.dat").c_str(), link.c_str()), 0);
  EXPECT_EQ(SaveError(folder.Path()), link + ": No such file or directory");
  EXPECT_EQ(LinkText(link), folder / "no/existe/temas.dat");
  EXPECT_FALSE(std::filesystem::exists(folder / "no"));
  EXPECT_EQ(ReadBytes(folder / ConfigFileName), NewConfig) << "the file before it is saved";
}

// The start folder's name in the text as the lists show a path: bytes that
// are not UTF-8 decoded as Windows-1252.
TEST(SavingThroughLinks, TheFailedFileIsNamedAsTheListsShowAPath) {
  Folder folder;
  const std::string start = folder / "caf\xE9";
  ASSERT_EQ(mkdir(start.c_str(), 0755), 0);
  ASSERT_EQ(symlink((folder / "no/existe/temas.dat").c_str(), (start + "/" + TrackListFileName).c_str()), 0);
  EXPECT_EQ(SaveError(start), folder / "caf\xC3\xA9/" + TrackListFileName + ": No such file or directory");
}

TEST(SavingThroughLinks, ALinkLoopFailsWithTheSystemsText) {
  Folder folder;
  const std::string link = folder / TrackListFileName;
  ASSERT_EQ(symlink("otro.dat", link.c_str()), 0);
  ASSERT_EQ(symlink(TrackListFileName, (folder / "otro.dat").c_str()), 0);
  EXPECT_EQ(SaveError(folder.Path()), link + ": " + std::system_category().message(ELOOP));
  EXPECT_EQ(LinkText(link), "otro.dat");
  EXPECT_EQ(LinkText(folder / "otro.dat"), TrackListFileName);
}

// ---------------------------------------------------------------- permissions

TEST(SavingKeepsPermissions, AReplacedFileKeepsItsModeAndOwner) {
  // Root may give the file back to its owner; any other user keeps the mode.
  const bool root = geteuid() == 0;
  for (const mode_t mode : {0640u, 0600u, 0604u, 0660u}) {
    SCOPED_TRACE(mode);
    Folder folder;
    WriteBytes(folder / TrackListFileName, "\r\n/viejo.mp3\r\n");
    ASSERT_EQ(chmod((folder / TrackListFileName).c_str(), mode), 0);
    if (root) {
      ASSERT_EQ(chown((folder / TrackListFileName).c_str(), 65534, 65534), 0);
    }
    const ino_t before = Stat(folder / TrackListFileName).st_ino;

    SaveOneTrack(folder.Path());

    const struct stat after = Stat(folder / TrackListFileName);
    EXPECT_NE(after.st_ino, before) << "replaced, not written in place";
    EXPECT_EQ(after.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(after.st_uid, 65534u);
      EXPECT_EQ(after.st_gid, 65534u);
    }
    EXPECT_EQ(ReadBytes(folder / TrackListFileName), NewTracks);
    EXPECT_THAT(folder.Strays(), IsEmpty());
  }
}

// Runs as an ordinary user, for whom the permission binds.
TEST(SavingKeepsPermissions, AReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const struct {
    const char* readOnly;
    bool configSaved;
  } cases[] = {{ConfigFileName, false}, {TrackListFileName, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readOnly);
    Folder folder;
    WriteBytes(folder / ConfigFileName, "old config");
    WriteBytes(folder / TrackListFileName, "old tracks");
    ASSERT_EQ(chmod((folder / c.readOnly).c_str(), 0444), 0);
    const ino_t before = Stat(folder / c.readOnly).st_ino;

    EXPECT_EQ(SaveError(folder.Path()), folder / c.readOnly + ": Permission denied");

    EXPECT_EQ(Stat(folder / c.readOnly).st_ino, before);
    EXPECT_EQ(Stat(folder / c.readOnly).st_mode & 07777, 0444u);
    EXPECT_EQ(ReadBytes(folder / ConfigFileName), c.configSaved ? NewConfig : "old config");
    EXPECT_EQ(ReadBytes(folder / TrackListFileName), "old tracks");
    EXPECT_THAT(folder.Strays(), IsEmpty());
  }
}

// ---------------------------------------------------------------- folders the player may not add to

// A folder without write permission whose files may be written: each file
// is written in place.
TEST(SavingInAReadOnlyFolder, WritableFilesAreWrittenInPlace) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Folder folder;
  WriteBytes(folder / ConfigFileName, "an old config, longer than the new one");
  WriteBytes(folder / TrackListFileName, "old");
  WriteBytes(folder / AnnouncementListFileName, "\r\n/viejo.wav\r\n");
  ASSERT_EQ(chmod((folder / TrackListFileName).c_str(), 0640), 0);
  const ino_t before = Stat(folder / TrackListFileName).st_ino;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);

  ScheduleSettings settings;
  settings.TracksBetweenBreaks = 5;
  SaveState(folder.Path(), settings, ListOf({Row("", "/nuevo/tema.mp3")}), ListOf({Row(" ", "/nuevo.wav")}));

  EXPECT_EQ(ReadBytes(folder / ConfigFileName), "1\r\n1\r\n1\r\n5\r\n1\r\n0\r\n");
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), NewTracks);
  EXPECT_EQ(ReadBytes(folder / AnnouncementListFileName), " \r\n/nuevo.wav\r\n");
  EXPECT_EQ(Stat(folder / TrackListFileName).st_ino, before);
  EXPECT_EQ(Stat(folder / TrackListFileName).st_mode & 07777, 0640u);
  EXPECT_THAT(folder.Strays(), IsEmpty());
}

// A file that must grow where the disk has no room for it keeps its old
// content: the room is taken before the old bytes are overwritten.
TEST(SavingInAReadOnlyFolder, AFileThatCannotGrowKeepsItsOldContent) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Folder folder;
  const std::string oldTracks = "\r\n/viejo/uno.mp3\r\n";
  WriteBytes(folder / ConfigFileName, "old config");
  WriteBytes(folder / TrackListFileName, oldTracks);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);

  const std::string message =
      RunInChild([&] {
        // The file size limit stands for a full disk.
        LimitFileSize(4096);
        std::vector<ListEntry> rows(1000, Row("", "/" + std::string(100, 'p') + ".mp3"));
        try {
          SaveState(folder.Path(), ScheduleSettings{}, ListOf(std::move(rows)), PlayList{});
        } catch (const StateFileError& e) {
          return std::string(e.what());
        }
        return std::string("no error");
      }).text;

  EXPECT_EQ(message, folder / TrackListFileName + ": File too large");
  EXPECT_EQ(ReadBytes(folder / ConfigFileName), NewConfig);
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), oldTracks);
}

// A shared folder with the sticky bit: anyone may add files, but only a
// file's owner may rename over it. Needs root to give the files to another
// user; the save runs as nobody.
TEST(SavingInASharedFolder, AnotherUsersWritableFileIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up another user's files";
  Folder folder;
  ASSERT_EQ(chmod(folder.Path().c_str(), 01777), 0);
  WriteBytes(folder / ConfigFileName, "old config");
  WriteBytes(folder / TrackListFileName, "old tracks");
  for (const char* name : {ConfigFileName, TrackListFileName})
    ASSERT_EQ(chmod((folder / name).c_str(), 0666), 0);

  const statetest::ChildRun run = RunInChild([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    return SaveError(folder.Path());
  });
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  const std::string& message = run.text;

  EXPECT_EQ(message, "");
  EXPECT_EQ(ReadBytes(folder / ConfigFileName), NewConfig);
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), NewTracks);
  EXPECT_EQ(Stat(folder / TrackListFileName).st_uid, 0u) << "the file stays its owner's";
  EXPECT_THAT(folder.Strays(), IsEmpty());
}

}  // namespace
