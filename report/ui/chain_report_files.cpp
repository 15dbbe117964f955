/*
 * Writes the chain's certificate as a PDF and as a CSV file, both from the same ChainReport.
 * MakeChainReport reads the report once, settles the two paths, and has ChainReportHtml and
 * ChainReportCsv lay out the content. In both layouts each spot lists its shops and then a row for
 * all of them, whose totals come ready in the report and are not added up here.
 */
#include "report/ui/chain_report_files.h"

#include <QFile>

#include "playback/core/play_log_file.h"
#include "report/ui/emission_report_files.h"
#include "text/core/csv_field.h"
#include "text/core/file_path.h"

namespace {

// Names and system messages may hold "&" or "<", which would otherwise be read as markup.
QString Html(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// `shop` goes into the markup as it stands, so the caller must escape it first. Each `arg` call
// fills a separate piece before they are joined, so a shop's name that contains "%1" is not filled
// in by the counts.
QString CountRow(const QString& shop, int inFull, int interrupted, int failed, bool all) {
  const QString cell = all ? QStringLiteral("<td align=\"right\"><b>%1</b></td>")
                           : QStringLiteral("<td align=\"right\">%1</td>");
  return QStringLiteral("<tr><td>%1</td>").arg(all ? QStringLiteral("<b>%1</b>").arg(shop) : shop) +
         cell.arg(inFull) + cell.arg(interrupted) + cell.arg(failed) + QStringLiteral("</tr>");
}

}  // namespace

QString ChainReportHtml(const ChainReport& report, const QString& central, const QDateTime& made) {
  // The four texts go into one `arg` call, which replaces them in a single pass: a folder name
  // containing "%3" stays as it is. Chained calls would fill it with the next value.
  QString html = QStringLiteral(
                     "<html><body><h1>Informe de emisiones de la cadena</h1>"
                     "<p>Mes: <b>%1</b><br/>Carpeta central: %2<br/>Tiendas: %3<br/>Hecho el %4</p>")
                     .arg(Html(ReportMonthName(report.month)), central.toHtmlEscaped(),
                          QString::number(report.shops.size()),
                          made.toString(QStringLiteral("dd/MM/yyyy 'a las' HH:mm")));
  if (report.spots.empty()) html += QStringLiteral("<p>En este mes no se ha emitido ninguna locución.</p>");
  for (const ChainSpotEmissions& spot : report.spots) {
    // An empty schedule means that the central schedules could not be read, which is shown as
    // unknown and kept apart from ScheduleAlways, a spot free to air at any time.
    html += QStringLiteral("<h3>%1</h3><p>Archivo: %2<br/>Programación: %3</p>")
                .arg(Html(spot.name), Html(spot.fileName),
                     spot.schedule.empty() ? QStringLiteral("desconocida") : Html(spot.schedule));
    html += QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
        "<tr><th align=\"left\" width=\"55%\">Tienda</th><th width=\"15%\"><small>Completas</small></th>"
        "<th width=\"15%\"><small>Interrumpidas</small></th><th "
        "width=\"15%\"><small>Fallidas</small></th></tr>");
    for (const ShopSpotCount& shop : spot.shops)
      html += CountRow(Html(shop.shop), shop.inFull, shop.interrupted, shop.failed, false);
    html += CountRow(QString::fromUtf8(AllShopsText), spot.inFull, spot.interrupted, spot.failed, true);
    html += QStringLiteral("</table>");
  }
  html += QStringLiteral(
      "<p><small>Completas: oídas de principio a fin. Interrumpidas: cortadas antes del final o sin final "
      "registrado. Fallidas: no se pudieron abrir o sonaron sin salida de sonido. Cada tienda tiene en su "
      "carpeta su propio informe con la fecha y la hora de cada emisión.</small></p>");
  // From here on come the notes on what the counts or campaigns lack; each appears only when there
  // is something to tell.
  if (!report.schedulesUnread.empty())
    html +=
        QStringLiteral("<p><small>No se ha podido leer la programación de la carpeta central: %1</small></p>")
            .arg(Html(report.schedulesUnread));
  for (const std::string& shop : report.unreadable)
    html += QStringLiteral("<p><small>No se ha podido leer: %1</small></p>").arg(Html(shop));
  if (report.unreadLines > 0)
    html += QStringLiteral("<p><small>Líneas de los registros que no se han podido leer: %1.</small></p>")
                .arg(static_cast<qulonglong>(report.unreadLines));
  return html + QStringLiteral("</body></html>");
}

QByteArray ChainReportCsv(const ChainReport& report) {
  // The byte-order mark lets a spreadsheet recognise the text as UTF-8.
  std::string csv = std::string(Utf8ByteOrderMark) +
                    "locuci\xC3\xB3n;archivo;tienda;completas;interrumpidas;fallidas;programaci\xC3\xB3n\r\n";
  const auto row = [&csv](const ChainSpotEmissions& spot, const std::string& shop, int inFull,
                          int interrupted, int failed) {
    // Texts go through CsvField, as they may hold separators or quotes; the counts are plain
    // digits and need no quoting. An unknown schedule stays an empty field here, while the HTML
    // puts a word for it.
    csv += CsvField(spot.name) + ";" + CsvField(spot.fileName) + ";" + CsvField(shop) + ";" +
           std::to_string(inFull) + ";" + std::to_string(interrupted) + ";" + std::to_string(failed) + ";" +
           CsvField(spot.schedule) + "\r\n";
  };
  for (const ChainSpotEmissions& spot : report.spots) {
    for (const ShopSpotCount& shop : spot.shops)
      row(spot, shop.shop, shop.inFull, shop.interrupted, shop.failed);
    // The total is a row like the others: a spot played in two shops gives three rows, so adding
    // up a whole column counts each play twice.
    row(spot, AllShopsText, spot.inFull, spot.interrupted, spot.failed);
  }
  return QByteArray::fromStdString(csv);
}

std::string DefaultChainReportPath(const std::string& folder, const ReportMonth& month) {
  // The name is made without a folder so that the first "-" found is its own:
  // "informe-2025-03.pdf" becomes "informe-cadena-2025-03.pdf". A name with no "-" would make
  // `insert` throw.
  std::string name = DefaultReportPath({}, month);  // informe-AAAA-MM.pdf
  return JoinPath(folder, name.insert(name.find('-'), "-cadena"));
}

MadeChainReport MakeChainReport(const std::string& central, const ReportMonth& month, std::string pdfPath) {
  MadeChainReport made;
  // Reading comes first: if the shops' folder cannot be listed, this throws before either file is
  // written.
  made.report = ReadChainReport(central, month);
  made.pdf = pdfPath.empty() ? DefaultChainReportPath({}, month) : std::move(pdfPath);
  // The CSV path is derived from the PDF's, so `made.pdf` must be set by now; `pdfPath` may have
  // been moved from.
  made.csv = CsvPathFor(made.pdf);
  // The folder is held in the file system's bytes, which decodeName turns into text for the page.
  const QString folder = QFile::decodeName(QByteArray::fromStdString(central));
  SaveReportFile(made.pdf, ReportHtmlToPdf(ChainReportHtml(made.report, folder, QDateTime::currentDateTime()),
                                           QStringLiteral("Informe de emisiones de la cadena de ") +
                                               QString::fromStdString(ReportMonthName(month))));
  SaveReportFile(made.csv, ChainReportCsv(made.report));
  return made;
}
