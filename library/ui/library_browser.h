// The two library browser windows: a drive list, a folder list and a file list
// with extended selection, whose add button appends the selected files to a
// play list. The folder they show is their own; the process's current
// directory is never moved.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ErrorReporter;
class PlayList;
class QComboBox;
class QListView;
class QPushButton;
class QStringListModel;
class QToolButton;
class FolderListModel;

// The full path of `name` in `directory`, as the file system's bytes: one "/"
// between them, none added when the directory already ends in one (the root
// gives "/name").
QByteArray JoinDirectoryAndName(const QByteArray& directory, const QByteArray& name);

// A folder entry: its name as the file system's bytes, and as shown.
struct FolderEntry {
  QByteArray bytes;
  QString name;
};

// The visible sub-folders of `directory` and its ordinary files whose names
// end in one of `suffixes` (".wav"; without regard to case), no hidden
// entries, each sorted by name without regard to case. Names keep their bytes,
// so a name that is not valid UTF-8 still gives the file's real path. Fails
// with the system's own text when the folder cannot be read.
struct FolderListing {
  std::vector<FolderEntry> folders;
  std::vector<FolderEntry> files;
};
std::optional<FolderListing> ListFolder(const QByteArray& directory, const std::vector<QByteArray>& suffixes,
                                        QString* errorText);

// A browser is a top-level window of its own, with no parent: a window-modal
// box on the main window (the removal question) must not block it, and Qt
// blocks every window whose parent chain leads to the box's owner. Whoever
// makes a browser owns it; nothing else deletes it. It is placed over the main
// window and kept above it by whoever shows it (the main window's buttons).
class LibraryBrowser : public QWidget {
  Q_OBJECT
 public:
  // The folder shown, absolute and clean: no trailing "/" except at the root.
  const QString& Directory() const { return directory_; }

  // Moves the three lists to `directory`. A folder that cannot be read is
  // reported and changes nothing; returns whether the move happened.
  bool ChangeDirectory(const QString& directory);

  // The names the file list shows, in order (listed now if not yet shown).
  QStringList FileNames();

  QComboBox* DriveComboBox1 = nullptr;
  QListView* DirectoryListBox1 = nullptr;
  QListView* FileListBox1 = nullptr;
  QToolButton* AddButton = nullptr;  // SpeedButton1 / SpeedButton2
  QPushButton* BitBtn1 = nullptr;

 public slots:
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* event) override;

  LibraryBrowser(PlayList& target, ErrorReporter& errors, std::vector<QByteArray> suffixes,
                 const QString& caption, const QString& addCaption);

  // Appends the selected files, in list order, to the target list in one batch.
  void AddSelectedFiles();

 private:
  // With `failure`, a folder that cannot be read is told there, not reported.
  bool ChangeDirectoryBytes(const QByteArray& directory, QString* failure = nullptr);
  // The drive list and the start folder's lists, each filled once when first
  // needed.
  void ListDrives();
  void ListStartFolder();
  void DriveComboBox1Change(int index);
  void DirectoryListBox1Activated(const QModelIndex& index);
  void SyncDriveList();

  PlayList& target_;
  ErrorReporter& errors_;
  std::vector<QByteArray> suffixes_;
  QString directory_;
  QByteArray directoryBytes_;
  std::vector<QByteArray> fileBytes_;  // the bytes of each row of FileListBox1
  FolderListModel* folderModel_ = nullptr;
  QStringListModel* fileModel_ = nullptr;
  bool drivesListed_ = false;
  bool listed_ = false;  // the lists show a folder (or the start folder could not be read)
};

// TForm2: the track browser: wave, MP3, MIDI and Windows Media audio files.
class TForm2 : public LibraryBrowser {
  Q_OBJECT
 public:
  TForm2(PlayList& tracks, ErrorReporter& errors, std::uint8_t& FormsReady);

  QToolButton* SpeedButton1 = nullptr;

 public slots:
  void SpeedButton1Click();

 private:
  void FormCreate(std::uint8_t& FormsReady);
};

// TForm6: the announcement browser: wave, MP3 and Windows Media audio files, no MIDI.
class TForm6 : public LibraryBrowser {
  Q_OBJECT
 public:
  TForm6(PlayList& announcements, ErrorReporter& errors);

  QToolButton* SpeedButton2 = nullptr;

 public slots:
  void SpeedButton2Click();
};
