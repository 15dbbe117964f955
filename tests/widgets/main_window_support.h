// Helpers of the main window's tests: a player over a fake engine, recording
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

#include "common/ui/error_report.h"
#include "shell/player/player.h"
#include "shell/process/url_launcher.h"
#include "support/fake_media_engine.h"

struct RecordingErrors : ErrorReporter {
  std::vector<std::string> texts;
  void Report(const std::string& text) override { texts.push_back(text); }
};

struct RecordingLauncher : UrlLauncher {
  std::vector<QUrl> urls;
  void Open(const QUrl& url) override { urls.push_back(url); }
};

// Its engine's events reach the window as the real engine's do: queued to
// the GUI thread, handled once the event loop runs.
struct FakePlayer {
  FakeMediaEngine* engine = MakeEngine();
  Player player{std::unique_ptr<MediaEngine>(engine)};

  static FakeMediaEngine* MakeEngine() {
    auto* engine = new FakeMediaEngine;
    engine->autoDeliver = true;
    return engine;
  }
};

// What a modal message box showed.
struct SeenBox {
  QString title;
  QString text;
  QString rawText;  // with the break opportunities
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QString defaultButton;
};

// Answers each message box that opens, in turn, with the next of
// `answers` (a button's text), recording what each box showed; boxes beyond
// those answers are closed unanswered. `onOpen` runs while an expected box is
// on screen, before it is answered. Gives up after five seconds without a new
// box, so a handler that shows no box does not hang the test. One answerer at
// a time: a second one alive beside it would compete for the same boxes.
class BoxAnswerer : public QObject {
 public:
  explicit BoxAnswerer(QStringList answers, std::function<void(QMessageBox*)> onOpen = {})
      : answers_(std::move(answers)),
        onOpen_(std::move(onOpen)) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    timer_.start();
  }

  std::vector<SeenBox> seen;

 private:
  void Poll() {
    if (++polls_ > 500) {  // five seconds without a new box
      timer_.stop();
      return;
    }
    QMessageBox* box = OpenBox();
    if (!box || box == last_.data()) return;
    last_ = box;
    polls_ = 0;
    SeenBox s;
    s.title = box->windowTitle();
    // As read: without the zero-width break opportunities the error box
    // puts into long paths.
    s.text = box->text().remove(QChar(0x200B));
    s.rawText = box->text();
    s.icon = box->icon();
    for (QAbstractButton* b : box->buttons()) s.buttons << b->text();
    if (box->defaultButton()) s.defaultButton = box->defaultButton()->text();
    seen.push_back(s);
    // A box beyond the expected ones is closed too, so that the test fails on
    // its count instead of waiting for an answer forever.
    if (answers_.isEmpty()) {
      box->reject();
      return;
    }
    const QString answer = answers_.takeFirst();
    const QPointer<QMessageBox> target = box;
    auto reply = [target, answer] {
      if (!target) return;
      for (QAbstractButton* b : target->buttons()) {
        if (b->text() == answer) {
          b->click();
          return;
        }
      }
      target->reject();
    };
    if (!onOpen_) {
      reply();
      return;
    }
    // Off this timer's own slot: a box that `onOpen` opens (wrongly) must
    // still be seen by the polling, which does not fire while its slot runs.
    QTimer::singleShot(0, this, [this, target, reply] {
      if (target) onOpen_(target);
      reply();
    });
  }

  // A question blocks its window; the error box blocks none.
  static QMessageBox* OpenBox() {
    if (auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return modal;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box && box->isVisible()) return box;
    }
    return nullptr;
  }

  QStringList answers_;
  std::function<void(QMessageBox*)> onOpen_;
  QTimer timer_;
  QPointer<QMessageBox> last_;  // null once the answered box is gone
  int polls_ = 0;
};
