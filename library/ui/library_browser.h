// The two library browser windows: a drive list, a folder list and a file list
// with extended selection, whose add button appends the selected files to a
// play list. The folder they show is their own; the process's current
// directory is never moved. The lists are read on threads of their own
// (library/ui/folder_reader.h): the window never waits on a file system, and
// a folder that does not answer in time is shown empty with a note.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/ui/folder_listing.h"
#include "library/ui/folder_reader.h"

class ErrorReporter;
class PlayList;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QStringListModel;
class QTimer;
class QToolButton;
class FolderListModel;

// What a browser lists and where its files go: the track browser lists wave,
// MP3, MIDI and Windows Media audio files, the announcement browser the same
// without MIDI. The folder browser lists folders only, and its button
// chooses the folder shown (the settings' central folder).
enum class BrowserKind { Tracks, Announcements, Folder };

// A browser is a top-level window of its own, with no parent: a window-modal
// box on the main window (the removal question) must not block it, and Qt
// blocks every window whose parent chain leads to the box's owner. Whoever
// makes a browser owns it; nothing else deletes it. It is placed over the main
// window and kept above it by whoever shows it (the main window's buttons).
class LibraryBrowser : public QWidget {
  Q_OBJECT
 public:
  // Appends to `target`, the track list or the announcement list.
  LibraryBrowser(BrowserKind kind, PlayList& target, ErrorReporter& errors);
  // The folder browser: "Elegir esta carpeta" tells FolderChosen and hides it.
  explicit LibraryBrowser(ErrorReporter& errors);
  ~LibraryBrowser() override;

  // The folder shown, absolute and clean: no trailing "/" except at the root.
  const QString& Directory() const { return directory_; }

  // Moves the three lists to `directory` when its listing comes. A folder
  // that cannot be read is reported and changes nothing; one that gives no
  // answer within the patience is shown empty, with FolderNote, and filled in
  // if its answer still comes while it is shown.
  void ChangeDirectory(const QString& directory);

  // The names the file list shows, in order. Asks for the first folder's
  // listing if it has not been asked for yet.
  QStringList FileNames();

  // Whether an answer the window asked for (a folder's listing, the drive
  // list) has not come yet.
  bool Waiting() const { return awaitedJob_ != 0 || mountsAwaited_; }

  // How the window reads the file system; for the reads asked for from now on.
  void SetFileSystem(BrowserFileSystem fileSystem);

  QComboBox* DriveList() const { return driveList_; }
  QListView* FolderList() const { return folderList_; }
  QListView* FileList() const { return fileList_; }
  QToolButton* AddButton() const { return addButton_; }
  QPushButton* DoneButton() const { return doneButton_; }
  QLabel* FolderNote() const { return folderNote_; }

 signals:
  // The folder browser's button, with the folder shown.
  void FolderChosen(const QString& directory);

 public slots:
  // Appends the selected files, in list order, to the target list in one batch
  // (the folder browser: chooses the folder shown).
  void OnAddClicked();
  void OnDoneClicked();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Asks for the listing of `directory`; the lists move when it comes.
  void RequestFolder(const QByteArray& directory);
  void FolderAnswered(std::uint64_t job, const QByteArray& directory, FolderAnswer& answer);
  void PatienceOver();
  void MountsAnswered(std::vector<std::string> mountPoints);
  // Shows `directory` with these sub-folders and files: its own (`listed`), or
  // none while they have not come.
  void ShowFolder(const QByteArray& directory, FolderListing listing, bool listed);
  // The drive list and the start folder's lists, each asked for once when
  // first needed.
  void ListDrives();
  void ListStartFolder();
  void OnDriveChosen(int index);
  void OnFolderActivated(const QModelIndex& index);
  void SyncDriveList();

  QComboBox* driveList_ = nullptr;
  QListView* folderList_ = nullptr;
  QListView* fileList_ = nullptr;
  QToolButton* addButton_ = nullptr;    // "Cargar temas", "Cargar locuciones"
  QPushButton* doneButton_ = nullptr;   // "Terminar"
  QLabel* folderNote_ = nullptr;        // over the file list while the folder shown does not answer
  std::unique_ptr<PlayList> noTarget_;  // the folder browser's, never added to
  PlayList& target_;
  ErrorReporter& errors_;
  BrowserKind kind_;
  std::vector<QByteArray> suffixes_;
  QString directory_;
  QByteArray directoryBytes_;
  std::vector<QByteArray> fileBytes_;  // the bytes of each row of the file list
  FolderListModel* folderModel_ = nullptr;
  QStringListModel* fileModel_ = nullptr;
  FolderReader* reader_ = nullptr;
  QTimer* patience_ = nullptr;
  std::vector<std::string> mountPoints_;  // the drive list's, as the file system's bytes
  std::uint64_t awaitedJob_ = 0;          // the read whose answer the lists wait for; 0 for none
  QByteArray awaitedDirectory_;
  bool folderListed_ = false;  // the lists show the folder's own rows
  bool drivesListed_ = false;
  bool mountsAwaited_ = false;
  bool listed_ = false;  // the first folder has been asked for
};
