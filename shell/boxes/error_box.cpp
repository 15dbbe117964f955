#include "shell/boxes/error_box.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "shell/boxes/kept_above.h"
#include "text/core/cut_text.h"

namespace {

constexpr const char* Ellipsis = "\xE2\x80\xA6";  // "…"

// `text` with a zero-width break opportunity after each "/" and within every
// run of more than MaxRun characters without a blank, so that the box wraps a
// long path inside its width instead of letting it run off the side.
QString WithBreaks(const QString& text) {
  constexpr int MaxRun = 50;
  const QChar breakHere(0x200B);  // ZERO WIDTH SPACE
  QString out;
  out.reserve(text.size() + text.size() / 8);
  int run = 0;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (run >= MaxRun && !c.isLowSurrogate() && !c.isSpace()) {
      out += breakHere;
      run = 0;
    }
    out += c;
    if (c.isSpace()) {
      run = 0;
    } else if (c == QLatin1Char('/') && i + 1 < text.size() && !text[i + 1].isSpace()) {
      out += breakHere;
      run = 0;
    } else {
      ++run;
    }
  }
  return out;
}

}  // namespace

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
  // Cut before the full stop is added: the cut keeps the last character.
  const std::string shown = WithFullStop(CutInTheMiddle(text, MaxCharacters, MaxLines));
  if (box_) {
    Gather(shown);
    return;
  }
  std::string next = shown;
  do {
    if (!ShowAndWait(next)) {
      // The application is ending: nothing more is shown.
      gathered_.clear();
      gatheredMore_ = 0;
      seen_.clear();
      return;
    }
    next = TakeGathered();
  } while (!next.empty());
}

void ErrorBox::Gather(const std::string& text) {
  if (text == showing_ || !seen_.insert(std::hash<std::string>{}(text)).second) return;
  if (gathered_.size() < GatheredShown)
    gathered_.push_back(text);
  else
    ++gatheredMore_;
}

std::string ErrorBox::TakeGathered() {
  std::string text;
  if (gathered_.size() == 1) {
    text = gathered_.front();
  } else {
    for (const std::string& one : gathered_) {
      if (!text.empty()) text += "\n";
      text += CutInTheMiddle(one, GatheredMaxCharacters, GatheredMaxLines);
    }
    if (gatheredMore_ > 0) {
      text += std::string("\n") + Ellipsis + " y " + std::to_string(gatheredMore_) +
              (gatheredMore_ == 1 ? " error m\xC3\xA1s." : " errores m\xC3\xA1s.");
    }
  }
  gathered_.clear();
  gatheredMore_ = 0;
  seen_.clear();
  return text;
}

bool ErrorBox::ShowAndWait(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Tandemia"), WithBreaks(QString::fromStdString(text)),
                  QMessageBox::NoButton, owner_.data());
  box.setTextFormat(Qt::PlainText);  // a file name is never read as markup
  // Modal to no window: the player stays usable (PARAR, "X") while the box
  // waits, and the box stays above the player's windows.
  box.setWindowModality(Qt::NonModal);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  const KeptAbove kept(&box);
  QPushButton* ok = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  QEventLoop answered;
  QObject::connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
  showing_ = text;
  box_ = &box;
  ++shown_;
  box.show();
  answered.exec();
  // The loop also ends when the application quits (the player was closed
  // while the box was open); the box is then still on the screen.
  const bool wasAnswered = !box.isVisible();
  box_ = nullptr;
  showing_.clear();
  return wasAnswered;
}
