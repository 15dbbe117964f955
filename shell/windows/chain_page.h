// The settings window's page "Cadena": the central folder that the shop
// follows ("Carpeta central", typed or chosen with a folder browser, which
// reads the file system on threads of its own as the other browsers do) and the shop's
// name in the chain ("Nombre de la tienda"). The fields are only text until
// the window takes them (at "Cerrar", or Enter in a field): a half-typed
// path is never followed.
#pragma once

#include <QWidget>
#include <memory>

#include "library/core/chain_settings.h"

class ErrorReporter;
class LibraryBrowser;
class QLabel;
class QLineEdit;
class QToolButton;

class ChainPage : public QWidget {
  Q_OBJECT
 public:
  explicit ChainPage(QWidget* parent = nullptr);
  ~ChainPage() override;

  // Where the folder browser says what it could not read; until then the
  // browse button does nothing.
  void SetErrors(ErrorReporter& errors) { errors_ = &errors; }
  // The folder browser, once the browse button has made it.
  LibraryBrowser* FolderBrowser() const { return browser_.get(); }

  // What the fields hold, as the settings would keep it.
  ChainSettings Typed() const;
  // The fields show `settings`.
  void Show(const ChainSettings& settings);

  QLineEdit* FolderField() const { return folderField_; }
  QToolButton* BrowseButton() const { return browseButton_; }
  QLineEdit* ShopField() const { return shopField_; }

 signals:
  // Enter in one of the fields.
  void Entered();

 private:
  QLabel* folderLabel_ = nullptr;
  QLineEdit* folderField_ = nullptr;
  QToolButton* browseButton_ = nullptr;
  QLabel* shopLabel_ = nullptr;
  QLineEdit* shopField_ = nullptr;
  ErrorReporter* errors_ = nullptr;
  // A top-level window of its own, as the other browsers are.
  std::unique_ptr<LibraryBrowser> browser_;
};
