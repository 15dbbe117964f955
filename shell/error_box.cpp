#include "shell/error_box.h"

#include <QMessageBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

std::string WithFullStop(const std::string& text) {
  // Compared as a byte, as the program's single-byte texts compare. In UTF-8 the
  // last byte of a letter beyond ASCII is 0x80..0xBF, after "." as its code is.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
    return text + ".";
  return text;
}

void ReportLater(ErrorReporter& errors, std::string text) {
  QTimer::singleShot(0, QCoreApplication::instance(),
                     [&errors, text = std::move(text)] { errors.Report(text); });
}

ErrorBox::ErrorBox(QWidget* owner) : owner_(owner) {}

QMessageBox* ErrorBox::OpenBox() const { return box_.data(); }

void ErrorBox::Report(const std::string& text) {
  const std::string shown = WithFullStop(text);
  if (box_) {
    if (shown != showing_ && std::find(waiting_.begin(), waiting_.end(), shown) == waiting_.end())
      waiting_.push_back(shown);
    return;
  }
  waiting_.push_back(shown);
  while (!waiting_.empty()) {
    showing_ = waiting_.front();
    waiting_.pop_front();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tandemia"),
                    QString::fromStdString(showing_), QMessageBox::NoButton, owner_.data());
    // Above the windows that stay on top (a browser over the main window): a
    // window manager would otherwise open the box beneath them, out of sight.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QPushButton* ok = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box_ = &box;
    ++shown_;
    box.exec();
    box_ = nullptr;
    showing_.clear();
  }
}
