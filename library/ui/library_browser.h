// The two library browser windows: a drive list, a folder list and a file list
// with extended selection, whose add button appends the selected files to a
// play list. The folder they show is their own; the process's current
// directory is never moved.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <optional>

class ErrorReporter;
class PlayList;
class QComboBox;
class QListView;
class QPushButton;
class QStringListModel;
class QToolButton;
class FolderListModel;

// The full path of `name` in `directory`: one "/" between them, none added
// when the directory already ends in one (the root gives "/name").
QString JoinDirectoryAndName(const QString& directory, const QString& name);

// The ordinary files of `directory` whose names match one of `patterns`
// (case-insensitive), no hidden files and no folders, sorted by name without
// regard to case. Fails with the system's own text when the folder cannot be
// read.
struct FolderListing {
  QStringList folders;  // visible sub-folders, sorted like the files
  QStringList files;
};
std::optional<FolderListing> ListFolder(const QString& directory, const QStringList& patterns,
                                        QString* errorText);

class LibraryBrowser : public QWidget {
  Q_OBJECT
 public:
  // The folder shown, absolute and clean: no trailing "/" except at the root.
  const QString& Directory() const { return directory_; }

  // Moves the three lists to `directory`. A folder that cannot be read is
  // reported and changes nothing; returns whether the move happened.
  bool ChangeDirectory(const QString& directory);

  // The names the file list shows, in order.
  QStringList FileNames() const;

  QComboBox* DriveComboBox1 = nullptr;
  QListView* DirectoryListBox1 = nullptr;
  QListView* FileListBox1 = nullptr;
  QToolButton* AddButton = nullptr;  // SpeedButton1 / SpeedButton2
  QPushButton* BitBtn1 = nullptr;

 public slots:
  void BitBtn1Click();

 protected:
  LibraryBrowser(PlayList& target, ErrorReporter& errors, QStringList patterns,
                 const QString& caption, const QString& addCaption, QWidget* mainWindow);

  // Appends the selected files, in list order, to the target list in one batch.
  void AddSelectedFiles();

 private:
  void DriveComboBox1Change(int index);
  void DirectoryListBox1Activated(const QModelIndex& index);
  void SyncDriveList();

  PlayList& target_;
  ErrorReporter& errors_;
  QStringList patterns_;
  QString directory_;
  FolderListModel* folderModel_ = nullptr;
  QStringListModel* fileModel_ = nullptr;
};

// The track browser: wave, MP3, MIDI and Windows Media audio files.
class TForm2 : public LibraryBrowser {
  Q_OBJECT
 public:
  TForm2(PlayList& tracks, ErrorReporter& errors, std::uint8_t& FormsReady, QWidget* mainWindow);

  QToolButton* SpeedButton1 = nullptr;

 public slots:
  void SpeedButton1Click();

 private:
  void FormCreate(std::uint8_t& FormsReady);
};

// The announcement browser: wave, MP3 and Windows Media audio files, no MIDI.
class TForm6 : public LibraryBrowser {
  Q_OBJECT
 public:
  TForm6(PlayList& announcements, ErrorReporter& errors, QWidget* mainWindow);

  QToolButton* SpeedButton2 = nullptr;

 public slots:
  void SpeedButton2Click();
};
