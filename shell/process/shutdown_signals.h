// SIGTERM, SIGHUP, SIGINT and SIGQUIT (the end of the desktop session, a
// shutdown, a terminal that goes away, Ctrl+C or Ctrl+\ in that terminal)
// turned into a Qt signal on the GUI thread. The handler only
// writes one byte into a pipe; a socket notifier on the other end emits
// Requested() from the event loop, where saving is safe.
#pragma once

#include <QObject>

class QSocketNotifier;

class ShutdownSignals : public QObject {
  Q_OBJECT

 public:
  explicit ShutdownSignals(QObject* parent = nullptr);
  ~ShutdownSignals() override;

  // Whether the handlers and the pipe are in place.
  bool Installed() const { return notifier_ != nullptr; }

 signals:
  void Requested();

 private:
  void Drain();

  QSocketNotifier* notifier_ = nullptr;
};
