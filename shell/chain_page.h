// The settings window's page "Cadena": the central folder that the shop
// follows ("Carpeta central", typed or chosen with a browser) and the shop's
// name in the chain ("Nombre de la tienda"). The fields are only text until
// the window takes them (at "Cerrar", or Enter in a field): a half-typed
// path is never followed.
#pragma once

#include <QWidget>

#include "library/core/chain_settings.h"

class QLabel;
class QLineEdit;
class QToolButton;

class ChainPage : public QWidget {
  Q_OBJECT
 public:
  explicit ChainPage(QWidget* parent = nullptr);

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
  // The browse button: a folder browser should be shown.
  void BrowseAsked();

 private:
  QLabel* folderLabel_ = nullptr;
  QLineEdit* folderField_ = nullptr;
  QToolButton* browseButton_ = nullptr;
  QLabel* shopLabel_ = nullptr;
  QLineEdit* shopField_ = nullptr;
};
