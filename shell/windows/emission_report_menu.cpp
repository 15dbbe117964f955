#include "shell/windows/emission_report_menu.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFontMetrics>
#include <QInputDialog>
#include <QPointer>
#include <QUrl>
#include <exception>
#include <memory>
#include <thread>

#include "common/ui/error_report.h"
#include "report/ui/emission_report_files.h"
#include "shell/process/url_launcher.h"
#include "text/core/windows1252.h"

EmissionReportMenu::EmissionReportMenu(QAbstractScrollArea* list, std::function<std::string()> folder,
                                       ErrorReporter& errors, UrlLauncher& launcher)
    : QObject(list),
      list_(list),
      folder_(std::move(folder)),
      errors_(errors),
      launcher_(launcher) {}

std::vector<ReportMonth> EmissionReportMenu::OfferedMonths(int year, int month) {
  std::vector<ReportMonth> months;
  ReportMonth m{year, month};
  for (int i = 0; i < 24; ++i) {
    months.push_back(m);
    m = m.month == 1 ? ReportMonth{m.year - 1, 12} : ReportMonth{m.year, m.month - 1};
  }
  return months;
}

void EmissionReportMenu::AskAndMake() {
  ReportMonth month;
  if (AskMonth(month)) MakeReport(month);
}

bool EmissionReportMenu::AskMonth(ReportMonth& month) {
  const QDate today = QDate::currentDate();
  const std::vector<ReportMonth> months = OfferedMonths(today.year(), today.month());
  QStringList names;
  for (const ReportMonth& m : months) names << QString::fromStdString(ReportMonthName(m));
  QInputDialog dialog(list_->window());
  dialog.setWindowTitle(QStringLiteral("Informe de emisiones"));
  dialog.setLabelText(QStringLiteral("Mes del informe:"));
  dialog.setComboBoxItems(names);
  dialog.setComboBoxEditable(false);
  dialog.setOkButtonText(QStringLiteral("Aceptar"));
  dialog.setCancelButtonText(QStringLiteral("Cancelar"));
  dialog.setObjectName(QStringLiteral("EmissionReportMonth"));
  // Wide enough for a window manager's title bar to show the title whole
  // beside its icon and its three buttons (24 px each; the dialog's margins
  // come on top). The dialog's layout sets its minimum size from its
  // controls', so the width is the month box's.
  QFont titleFont = dialog.font();
  titleFont.setBold(true);
  if (auto* months = dialog.findChild<QComboBox*>())
    months->setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(dialog.windowTitle()) + 4 * 24);
  if (dialog.exec() != QDialog::Accepted) return false;
  const qsizetype chosen = names.indexOf(dialog.textValue());
  if (chosen < 0) return false;
  month = months[static_cast<std::size_t>(chosen)];
  return true;
}

void EmissionReportMenu::MakeReport(const ReportMonth& month) {
  const std::string folder = folder_();
  QPointer<EmissionReportMenu> self(this);
  try {
    // Not a BoundedCall: nobody waits for it (the answer is posted to the window whenever it comes).
    std::thread([self, folder, month] {
      std::string pdf, failure;
      try {
        pdf = MakeEmissionReport(folder, month).pdf;
      } catch (const std::exception& e) {
        failure = e.what();
      }
      // Dropped when the window has gone meanwhile.
      QMetaObject::invokeMethod(
          qApp,
          [self, pdf, failure] {
            if (self) self->Finished(pdf, failure);
          },
          Qt::QueuedConnection);
    }).detach();
  } catch (const std::exception& e) {
    Finished({}, e.what());
  }
}

void EmissionReportMenu::Finished(const std::string& pdf, const std::string& failure) {
  if (!failure.empty()) {
    errors_.Report(failure);
  } else if (!launcher_.OpenFile(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(pdf))))) {
    errors_.Report("No se puede abrir el informe de emisiones con el visor del escritorio: " +
                   PathToUtf8(pdf));
  }
  if (done_) done_();
}
