// The monthly certificate's two files: a printable PDF, laid out by
// QTextDocument and written by QPdfWriter, and a CSV of the same rows for a
// spreadsheet set to Spanish (as the log: UTF-8 with a byte-order mark, `;`,
// CR LF). Everything here may run on a thread other than the GUI thread: it
// reads and writes the user's files.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <string>

#include "report/core/emission_report.h"

struct ReportHeading {
  QString shop;    // the start folder's name
  QString folder;  // the start folder
  QDateTime made;  // when the certificate was made
};

// The heading for the start folder `folder` (the file system's bytes).
ReportHeading HeadingForFolder(const std::string& folder, const QDateTime& made);

QString EmissionReportHtml(const EmissionReport& report, const ReportHeading& heading);
QByteArray EmissionReportCsv(const EmissionReport& report);
QByteArray EmissionReportPdf(const EmissionReport& report, const ReportHeading& heading);

// `html` laid out on A4 pages as the certificates are, as a PDF titled `title`.
QByteArray ReportHtmlToPdf(const QString& html, const QString& title);
// Writes `bytes` to `path` through a temporary renamed over the old file.
// Throws std::runtime_error with the text for the error box.
void SaveReportFile(const std::string& path, const QByteArray& bytes);

// "informe-2025-03.pdf" in `folder`.
std::string DefaultReportPath(const std::string& folder, const ReportMonth& month);
// The CSV beside the PDF `pdfPath`: its ".pdf" replaced by ".csv" (added
// when it has none).
std::string CsvPathFor(const std::string& pdfPath);

struct MadeReport {
  std::string pdf, csv;  // where they were written (the file system's bytes)
  EmissionReport report;
};

// Reads the month's log in `folder`, counts it and writes the PDF to
// `pdfPath` (DefaultReportPath when empty) and the CSV beside it, each
// through a temporary file renamed over the old one. Throws
// std::runtime_error with the text for the error box.
MadeReport MakeEmissionReport(const std::string& folder, const ReportMonth& month, std::string pdfPath = {});
