// The chain's certificate of a month (chain_report.h) as the shop's is made:
// a printable PDF and a CSV of the same rows for a spreadsheet set to
// Spanish. For each spot, a row per shop that played it and a row for all
// the shops.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <string>

#include "report/core/chain_report.h"

// The CSV's and the PDF's row of a spot in every shop.
inline constexpr const char* AllShopsText = "Todas las tiendas";

QString ChainReportHtml(const ChainReport& report, const QString& central, const QDateTime& made);
QByteArray ChainReportCsv(const ChainReport& report);

// "informe-cadena-2025-03.pdf" in `folder`.
std::string DefaultChainReportPath(const std::string& folder, const ReportMonth& month);

struct MadeChainReport {
  std::string pdf, csv;
  ChainReport report;
};

// Reads every shop's log of the month in `central`, counts them and writes
// the PDF to `pdfPath` (DefaultChainReportPath of the current folder when
// empty) and the CSV beside it. Throws std::runtime_error with the text for
// the user.
MadeChainReport MakeChainReport(const std::string& central, const ReportMonth& month,
                                std::string pdfPath = {});
