/*
 * Lays out two labelled text fields and a browse button, and converts between the fields' text and
 * a ChainSettings. Show fills the fields and Typed reads them back; neither checks that the folder
 * exists. Enter in either field goes out as the Entered signal. The browse button needs SetErrors
 * to have been called, and its browser only fills in the folder field.
 */
#include "shell/windows/chain_page.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "library/ui/library_browser.h"
#include "shell/windows/window_placement.h"

ChainPage::ChainPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChainPage"));
  folderLabel_ = new QLabel(QStringLiteral("Carpeta central:"), this);
  folderLabel_->setObjectName(QStringLiteral("CentralFolderLabel"));
  folderLabel_->setGeometry(8, 12, 200, 13);
  folderField_ = new QLineEdit(this);
  folderField_->setObjectName(QStringLiteral("CentralFolderField"));
  folderField_->setGeometry(8, 28, 277, 21);
  folderField_->setAccessibleName(QStringLiteral("Carpeta central"));
  folderLabel_->setBuddy(folderField_);
  browseButton_ = new QToolButton(this);
  browseButton_->setObjectName(QStringLiteral("CentralFolderBrowse"));
  browseButton_->setText(QStringLiteral("..."));
  browseButton_->setGeometry(289, 28, 28, 21);
  browseButton_->setAccessibleName(QStringLiteral("Elegir la carpeta central"));
  shopLabel_ = new QLabel(QStringLiteral("Nombre de la tienda:"), this);
  shopLabel_->setObjectName(QStringLiteral("ShopNameLabel"));
  shopLabel_->setGeometry(8, 64, 200, 13);
  shopField_ = new QLineEdit(this);
  shopField_->setObjectName(QStringLiteral("ShopNameField"));
  shopField_->setGeometry(8, 80, 201, 21);
  shopField_->setAccessibleName(QStringLiteral("Nombre de la tienda"));
  shopLabel_->setBuddy(shopField_);
  connect(folderField_, &QLineEdit::returnPressed, this, &ChainPage::Entered);
  connect(shopField_, &QLineEdit::returnPressed, this, &ChainPage::Entered);
  connect(browseButton_, &QToolButton::clicked, this, [this] {
    if (!errors_) return;
    if (!browser_) {
      // Made on the first click and kept: later clicks show the same browser and do not read the
      // field again.
      browser_ = std::make_unique<LibraryBrowser>(*errors_);
      connect(browser_.get(), &LibraryBrowser::FolderChosen, this, [this](const QString& directory) {
        // Setting the text does not emit returnPressed, so a chosen folder is not yet taken; the
        // focus moves to the field so that Enter can confirm it.
        folderField_->setText(directory);
        folderField_->setFocus(Qt::OtherFocusReason);
      });
      // It starts at the folder typed, when it is a whole path.
      const QString typed = folderField_->text().trimmed();
      if (typed.startsWith(QLatin1Char('/'))) browser_->ChangeDirectory(typed);
    }
    ShowAndRaise(browser_.get(), FirstPlace::OverOwner, window());
  });
}

// Defined here, where LibraryBrowser is a complete type, because the unique_ptr member needs that
// to delete it.
ChainPage::~ChainPage() = default;

// Only outer spaces are dropped: " /srv/spots " gives "/srv/spots", and a space inside a name
// stays.
ChainSettings ChainPage::Typed() const {
  // The path as the file system's bytes; the name as UTF-8, as it names a folder.
  return {QFile::encodeName(folderField_->text().trimmed()).toStdString(),
          shopField_->text().trimmed().toStdString()};
}

// Replaces whatever is being typed. decodeName mirrors the encodeName in Typed, so an ordinary
// path comes back unchanged.
void ChainPage::Show(const ChainSettings& settings) {
  folderField_->setText(QFile::decodeName(QByteArray::fromStdString(settings.CentralFolder)));
  shopField_->setText(QString::fromStdString(settings.ShopName));
}
