/*
 * Carries error texts from other threads to the GUI thread through a shared gate, checked when a
 * text is posted and again when it is delivered.
 */
#include "shell/process/posted_reports.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <mutex>
#include <utility>

#include "common/ui/error_report.h"

struct PostedReports::Gate {
  std::mutex mutex;
  ErrorReporter* errors = nullptr;  // null once closed

  // The lock ends with the return, so Report runs without it; held, a Close or a handler called
  // from there would lock the same mutex twice.
  ErrorReporter* Open() {
    std::lock_guard lock(mutex);
    return errors;
  }
};

PostedReports::PostedReports(ErrorReporter& errors) : gate_(std::make_shared<Gate>()) {
  gate_->errors = &errors;
}

PostedReports::~PostedReports() { Close(); }

void PostedReports::Close() {
  std::lock_guard lock(gate_->mutex);
  gate_->errors = nullptr;
}

std::function<void(const std::string&)> PostedReports::Handler(std::function<void()> after) const {
  return [gate = gate_, after = std::move(after)](const std::string& text) {
    // Posted with the gate held: the application object lives while it is open.
    std::lock_guard lock(gate->mutex);
    if (!gate->errors || !QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [gate, after, text] {
          ErrorReporter* errors = gate->Open();
          if (!errors) return;
          errors->Report(text);
          // Asked again, as the gate may have closed while Report ran.
          if (after && gate->Open()) after();
        },
        Qt::QueuedConnection);
  };
}
