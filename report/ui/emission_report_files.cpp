/*
 * Builds a month's certificate as one HTML text and as CSV rows, both from the same counted
 * EmissionReport, and saves them as files. MakeEmissionReport drives it: it reads the month,
 * settles the two paths, then renders and saves each file in turn. The PDF is made from the HTML
 * by QTextDocument, in a step that knows nothing of emissions and takes any markup and title. No
 * state is kept between calls; the small helpers at the top escape texts, split dates from times
 * and lay out lists of plays.
 */
#include "report/ui/emission_report_files.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <stdexcept>

#include "playback/core/play_log_file.h"
#include "text/core/file_path.h"
#include "text/core/windows1252.h"

namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }
// For text that goes into markup: a name such as "A & B <1>" has to be printed as written, not
// parsed as tags.
QString Html(const std::string& text) { return Utf8(text).toHtmlEscaped(); }
// Paths are kept as the file system's bytes, so they are decoded as file names and not as the
// report's UTF-8 text.
QString Path(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

// The plays that a version without end lines recorded: what they are, in
// the PDF's legend and the CSV's last line, and the CSV's columns of them.
constexpr const char* OlderVersionLegend =
    "Registradas sin final por una versi\xC3\xB3n anterior: emisiones anotadas por una versi\xC3\xB3n "
    "anterior "
    "del programa, antes de que el registro guardara el final de cada emisi\xC3\xB3n; no son interrupciones, "
    "pero el registro no dice si se oyeron completas.";
constexpr const char* OlderVersionColumn = "registradas sin final por una versi\xC3\xB3n anterior";
constexpr const char* OlderVersionPlaysColumn = "emisiones registradas por una versi\xC3\xB3n anterior";

constexpr const char* WriteFailurePrefix = "No se puede guardar el informe de emisiones: ";

// "05/03/2025 10:33:40" -> the date and the time, as two fields.
std::string DateOf(const std::string& when) { return when.substr(0, when.find(' ')); }
// A text without a blank has no time: "05/03/2025" gives an empty time here while DateOf returns
// it whole. An empty text gives two empty fields.
std::string TimeOf(const std::string& when) {
  const std::size_t blank = when.find(' ');
  return blank == std::string::npos ? std::string() : when.substr(blank + 1);
}

// A date above its time; "-" for none.
QString Unbroken(const std::string& when) {
  if (when.empty()) return QStringLiteral("-");
  // Escaped first and broken afterwards; the other way round, the <br/> would itself be escaped
  // and printed as text.
  return Html(when).replace(QLatin1Char(' '), QStringLiteral("<br/>"));
}

// The dates and times of `plays`, four to a row; nothing for none.
QString PlaysTable(const std::vector<std::string>& plays) {
  if (plays.empty()) return {};
  constexpr std::size_t PerRow = 4;
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">");
  for (std::size_t i = 0; i < plays.size(); i += PerRow) {
    html += QStringLiteral("<tr>");
    // Runs to the full width of the row even past the last play, so that each row has four cells.
    // Five plays make two rows, the second with one date and three empty cells; the test on j
    // keeps plays[j] within the list.
    for (std::size_t j = i; j < i + PerRow; ++j)
      html += QStringLiteral("<td>%1</td>").arg(j < plays.size() ? Html(plays[j]) : QString());
    html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}

}  // namespace

ReportHeading HeadingForFolder(const std::string& folder, const QDateTime& made) {
  ReportHeading heading;
  heading.folder = Path(folder);
  // fileName() is what follows the last slash: "/srv/centro" gives "centro". A path ending in a
  // slash, the root included, gives nothing, and the whole path then stands as the shop's name.
  heading.shop = QFileInfo(heading.folder).fileName();
  if (heading.shop.isEmpty()) heading.shop = heading.folder;
  heading.made = made;
  return heading;
}

// Assembles the page in printing order: heading, summary table, notes, then a section for each
// announcement with its dates. A month without announcements gets a sentence in place of the
// table, and the loop over the sections adds nothing.
QString EmissionReportHtml(const EmissionReport& report, const ReportHeading& heading) {
  const EmissionReport& r = report;
  QString html = QStringLiteral(
                     "<html><body>"
                     "<h1>Informe de emisiones</h1>"
                     "<h2>%1</h2>"
                     "<p>Mes: <b>%2</b><br/>Registro: %3<br/>Carpeta: %4<br/>Hecho el %5</p>")
                     .arg(heading.shop.toHtmlEscaped(), Html(ReportMonthName(r.month)),
                          Html(ReportLogFileName(r.month)), heading.folder.toHtmlEscaped(),
                          heading.made.toString(QStringLiteral("dd/MM/yyyy 'a las' HH:mm")));
  if (r.announcements.empty()) {
    html += QStringLiteral("<p>En este mes no se ha emitido ninguna locución.</p>");
  } else {
    // The column of the plays an older version recorded only in the month
    // of an upgrade, where there are any.
    const bool older = r.HasOlderVersionPlays();
    // Every field in one pass of arg(), so that a name holding "%2" stays as it is.
    const auto count = [](int n) { return QString::number(n); };
    // The widths add up to 100% in both forms: 20+13+13+12+13+14+15 with the older version's
    // column, 32+13+13+13+14+15 without it. The first column gives up the 12 points that the extra
    // one takes, so changing one width means adjusting both sums.
    html +=
        QStringLiteral(
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
            "<tr><th align=\"left\" width=\"%1%\">Locución</th><th "
            "width=\"13%\"><small>Completas</small></th>"
            "<th width=\"13%\"><small>Interrumpidas</small></th>%2<th "
            "width=\"13%\"><small>Fallidas</small></th>"
            "<th width=\"14%\"><small>Primera emisión</small></th><th width=\"15%\"><small>Última "
            "emisión</small></th></tr>")
            .arg(count(older ? 20 : 32),
                 older ? QStringLiteral("<th width=\"12%\"><small>Sin final (versión anterior)</small></th>")
                       : QString());
    // The fourth slot takes a whole cell or nothing, by the same flag as the heading row, so both
    // have seven columns or both have six.
    for (const AnnouncementEmissions& a : r.announcements)
      html +=
          QStringLiteral(
              "<tr><td>%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td>%4"
              "<td align=\"right\">%5</td><td>%6</td><td>%7</td></tr>")
              .arg(Html(a.name) + QStringLiteral("<br/><small>Programación: ") + Html(a.schedule) +
                       QStringLiteral("</small>"),
                   count(a.inFull), count(a.interrupted),
                   older ? QStringLiteral("<td align=\"right\">%1</td>").arg(a.byOlderVersion) : QString(),
                   count(a.failed), Unbroken(a.first), Unbroken(a.last));
    html += QStringLiteral("</table>");
  }
  html += QStringLiteral(
      "<p><small>Completas: oídas de principio a fin. Interrumpidas: cortadas antes del final (parada, "
      "salto, "
      "cierre, pausa, salida de sonido perdida, archivo que deja de responder) o sin final registrado (el "
      "programa terminó de golpe o se cortó la corriente), que no prueban una emisión completa. Fallidas: no "
      "se "
      "pudieron abrir o sonaron sin salida de sonido.</small></p>");
  if (r.HasOlderVersionPlays())
    html += QStringLiteral("<p><small>%1</small></p>").arg(Utf8(OlderVersionLegend).toHtmlEscaped());
  // Outside the table's branch, so that a month with no announcements but some unreadable lines
  // still tells the reader that lines were left out.
  if (r.unreadLines > 0)
    html += QStringLiteral("<p><small>Líneas del registro que no se han podido leer: %1.</small></p>")
                .arg(static_cast<qulonglong>(r.unreadLines));
  for (const AnnouncementEmissions& a : r.announcements) {
    html += QStringLiteral("<h3>%1</h3><p>Archivo: %2<br/>Programación: %3<br/>Emisiones completas: %4</p>")
                .arg(Html(a.name), Html(a.path), Html(a.schedule), QString::number(a.inFull));
    html += PlaysTable(a.fullPlays);
    // Announcements without such plays end here, with no line announcing a count of zero.
    if (a.byOlderVersion == 0) continue;
    html += QStringLiteral("<p>Registradas sin final por una versión anterior: %1</p>").arg(a.byOlderVersion);
    html += PlaysTable(a.olderVersionPlays);
  }
  html += QStringLiteral("</body></html>");
  return html;
}

QByteArray EmissionReportCsv(const EmissionReport& report) {
  std::string csv = Utf8ByteOrderMark;
  // Fourteen columns, in the order in which the loop below writes its fields; a column added or
  // moved here has to be added or moved there too. Unlike in the PDF, the older version's two
  // columns are present in every month, so the columns keep their positions from one month's file
  // to the next.
  csv +=
      "locuci\xC3\xB3n;archivo;completas;interrumpidas;sin final registrado;fallidas;primera fecha;primera "
      "hora;"
      "\xC3\xBAltima fecha;\xC3\xBAltima hora;emisiones completas;" +
      CsvField(OlderVersionColumn) + ";" + CsvField(OlderVersionPlaysColumn) + ";programaci\xC3\xB3n\r\n";
  // Puts a list of plays into a single field: two plays become "05/03/2025 10:33:40, 06/03/2025
  // 09:15:00", and none an empty text. The comma does not clash with the semicolon that separates
  // the columns.
  const auto joined = [](const std::vector<std::string>& plays) {
    std::string text;
    for (const std::string& when : plays) text += (text.empty() ? "" : ", ") + when;
    return text;
  };
  for (const AnnouncementEmissions& a : report.announcements) {
    csv += CsvField(a.name) + ";" + CsvField(a.path) + ";" + std::to_string(a.inFull) + ";" +
           std::to_string(a.interrupted) + ";" + std::to_string(a.withoutEnd) + ";" +
           std::to_string(a.failed) + ";" + DateOf(a.first) + ";" + TimeOf(a.first) + ";" + DateOf(a.last) +
           ";" + TimeOf(a.last) + ";" + CsvField(joined(a.fullPlays)) + ";" +
           std::to_string(a.byOlderVersion) + ";" + CsvField(joined(a.olderVersionPlays)) + ";" +
           CsvField(a.schedule) + "\r\n";
  }
  // A line of one field after the rows, not a fifteenth column; a program that reads the rows has
  // to expect it at the end.
  if (report.HasOlderVersionPlays()) csv += CsvField(OlderVersionLegend) + "\r\n";
  return QByteArray::fromStdString(csv);
}

QByteArray EmissionReportPdf(const EmissionReport& report, const ReportHeading& heading) {
  return ReportHtmlToPdf(EmissionReportHtml(report, heading),
                         QStringLiteral("Informe de emisiones de ") + Utf8(ReportMonthName(report.month)));
}

void SaveReportFile(const std::string& path, const QByteArray& bytes) {
  QSaveFile file(Path(path));
  // The tests stop at the first failure, so a short write does not reach commit(). QSaveFile then
  // discards its temporary, and a report already at that path stays as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error(WriteFailurePrefix + PathToUtf8(path) + ": " + file.errorString().toStdString());
}

QByteArray ReportHtmlToPdf(const QString& html, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer lives in its own block so that it is destroyed while the buffer is still open,
    // before the finished bytes are returned.
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Tandemia"));
    // The margins leave 180 by 267 mm of the A4 sheet, about 2126 by 3150 pixels at 300 dots per
    // inch. The document's page size is computed from these settings further down, so they have to
    // be made before it.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setResolution(300);
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    document.setHtml(html);
    // Without shaping: no "ﬁ" ligature, so that the text copied or
    // extracted from the PDF reads as it was written.
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setFontStyleStrategy(QFont::PreferNoShaping);
    // Merged, not set: the headings, bold words and small print keep the formats that setHtml gave
    // them. It comes after setHtml, which replaces the whole content.
    all.mergeCharFormat(plain);
    // Laid out at the writer's own resolution on its printable area, so that
    // print() adds no margins of its own to the page's.
    document.documentLayout()->setPaintDevice(&writer);
    document.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
    document.print(&writer);
  }
  buffer.close();
  return bytes;
}

std::string DefaultReportPath(const std::string& folder, const ReportMonth& month) {
  std::string name = ReportLogFileName(month);  // registro-AAAA-MM.csv
  // "registro-2025-03.csv" keeps its part from the hyphen on and becomes "informe-2025-03.csv",
  // then its last four characters give way to ".pdf". This relies on the log's name having a
  // hyphen and a three-letter extension.
  name = "informe" + name.substr(name.find('-'));
  name.replace(name.size() - 4, 4, ".pdf");
  return JoinPath(folder, name);
}

std::string CsvPathFor(const std::string& pdfPath) {
  std::string path = pdfPath;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // The dot counts only in the last part of the path and not as its first character after a slash:
  // "/a.b/informe" becomes "/a.b/informe.csv", and "/a/.pdf" becomes "/a/.pdf.csv".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
    std::string ext = path.substr(dot);
    // Lowered only for the comparison, and only in ASCII: "informe.PDF" gives "informe.csv", while
    // "informe.txt" keeps its ending and gives "informe.txt.csv".
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == ".pdf") path.erase(dot);
  }
  return path + ".csv";
}

MadeReport MakeEmissionReport(const std::string& folder, const ReportMonth& month, std::string pdfPath) {
  MadeReport made;
  made.report = ReadEmissionReport(folder, month);
  made.pdf = pdfPath.empty() ? DefaultReportPath(folder, month) : std::move(pdfPath);
  made.csv = CsvPathFor(made.pdf);
  const ReportHeading heading = HeadingForFolder(folder, QDateTime::currentDateTime());
  // Saved one after the other: when the PDF fails, the exception leaves the CSV unwritten; when
  // the CSV fails, the new PDF is already in place.
  SaveReportFile(made.pdf, EmissionReportPdf(made.report, heading));
  SaveReportFile(made.csv, EmissionReportCsv(made.report));
  return made;
}
