// The certificate of the announcement list's context menu: it asks for the
// month, then makes the certificate in the start folder on a thread of its
// own (the folder may be a share that does not answer: the window never
// waits on it) and opens the PDF with the desktop's viewer, or tells why not
// in the error box.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "report/core/emission_report.h"

class ErrorReporter;
class QAbstractScrollArea;
class UrlLauncher;

class EmissionReportMenu : public QObject {
  Q_OBJECT

 public:
  // `folder` gives the start folder when the report is asked for.
  EmissionReportMenu(QAbstractScrollArea* list, std::function<std::string()> folder, ErrorReporter& errors,
                     UrlLauncher& launcher);

  // The months offered, newest first: this one and the 23 before, as
  // "marzo de 2025".
  static std::vector<ReportMonth> OfferedMonths(int year, int month);

  // Makes the month's certificate off the GUI thread; `done` is then called
  // on the GUI thread (tests wait for it).
  void MakeReport(const ReportMonth& month);
  void SetDoneHandler(std::function<void()> done) { done_ = std::move(done); }
  // Asks for the month and, when one is given, makes its certificate.
  void AskAndMake();

 private:
  // Asks for the month; false when the user gave none.
  bool AskMonth(ReportMonth& month);
  void Finished(const std::string& pdf, const std::string& failure);

  QAbstractScrollArea* list_;
  std::function<std::string()> folder_;
  ErrorReporter& errors_;
  UrlLauncher& launcher_;
  std::function<void()> done_;
};
