// Helpers of the main window's tests: a player over a fake device, recording
// stand-ins for the error box and the URL launcher, and a closer for the modal
// boxes a handler opens.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/error_report.h"
#include "shell/player.h"
#include "shell/url_launcher.h"
#include "support/fake_media_device.h"

struct RecordingErrors : ErrorReporter {
  std::vector<std::string> texts;
  void Report(const std::string& text) override { texts.push_back(text); }
};

struct RecordingLauncher : UrlLauncher {
  std::vector<QUrl> urls;
  void Open(const QUrl& url) override { urls.push_back(url); }
};

struct FakePlayer {
  FakeMediaDevice* device = new FakeMediaDevice;
  Player player{std::unique_ptr<MediaDevice>(device)};
};

// What a modal message box showed.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QString defaultButton;
};

// Answers each modal message box that opens, in turn, with the next of
// `answers` (a button's text), recording what each box showed. `onOpen` runs
// while a box is on screen, before it is answered. Polls for at most five
// seconds per box, so a handler that shows no box does not hang the test.
class BoxAnswerer : public QObject {
 public:
  explicit BoxAnswerer(QStringList answers, std::function<void(QMessageBox*)> onOpen = {})
      : answers_(std::move(answers)), onOpen_(std::move(onOpen)) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    timer_.start();
  }

  std::vector<SeenBox> seen;

 private:
  void Poll() {
    if (answers_.isEmpty() || ++polls_ > 500) {
      timer_.stop();
      return;
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == last_.data()) return;
    last_ = box;
    polls_ = 0;
    SeenBox s;
    s.title = box->windowTitle();
    s.text = box->text();
    s.icon = box->icon();
    for (QAbstractButton* b : box->buttons()) s.buttons << b->text();
    if (box->defaultButton()) s.defaultButton = box->defaultButton()->text();
    seen.push_back(s);
    if (onOpen_) onOpen_(box);
    const QString answer = answers_.takeFirst();
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == answer) {
        b->click();
        return;
      }
    }
    box->reject();
  }

  QStringList answers_;
  std::function<void(QMessageBox*)> onOpen_;
  QTimer timer_;
  QPointer<QMessageBox> last_;  // null once the answered box is gone
  int polls_ = 0;
};
