// The chain's certificate as the head office's command writes it: the PDF's
// text and the CSV's rows carry each spot's campaign beside its counts.
#include <gtest/gtest.h>

#include <QDateTime>
#include <fstream>
#include <sstream>
#include <string>

#include "report/ui/chain_report_files.h"
#include "support/temp_folder.h"

namespace {

// Binary mode keeps each "\r\n" as written, since the expected CSV rows are searched for with
// their line ends. A file that does not open gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ChainReportFiles, EachSpotsRowsCarryItsCampaign) {
  TempFolder central;
  // Each airing is two rows with the same time, "emitido" and "fin": the two for oferta.mp3 at
  // 09:00:00 must count as 1, not 2. The paths are the shop's own, outside the temporary central
  // folder.
  const std::string play =
      "01/03/2025;09:00:00;locuci\xC3\xB3n;/home/centro/cadena/locuciones/oferta.mp3;;;emitido;;\r\n"
      "01/03/2025;09:00:00;locuci\xC3\xB3n;/home/centro/cadena/locuciones/oferta.mp3;;;fin;30;completo\r\n"
      "01/03/2025;10:00:00;locuci\xC3\xB3n;/home/centro/cadena/locuciones/horario.wav;;;emitido;;\r\n"
      "01/03/2025;10:00:00;locuci\xC3\xB3n;/home/centro/cadena/locuciones/horario.wav;;;fin;30;completo\r\n";
  central.Write("registros/Centro/registro-2025-03.csv",
                "\xEF\xBB\xBF"
                "fecha;hora;lista;archivo;t\xC3\xADtulo;artista;resultado;segundos;final\r\n" +
                    play);
  // The literals are split because a hex escape takes in every hex digit after it: "\xAD" would
  // swallow the "a" of "as". Only oferta.mp3 has a row here, so horario.wav must come out as
  // "siempre".
  central.Write("programacion.csv",
                "\xEF\xBB\xBF"
                "archivo;desde;hasta;d\xC3\xAD"
                "as;horas\r\n"
                "locuciones/oferta.mp3;01/03/2025;31/03/2025;;\r\n");
  const std::string pdf = (central.Path() / "informe.pdf").string();
  const MadeChainReport made = MakeChainReport(central.Path().string(), ReportMonth{2025, 3}, pdf);

  const std::string csv = Slurp(made.csv);
  EXPECT_NE(csv.find(";programaci\xC3\xB3n\r\n"), std::string::npos) << csv;
  // With a single shop, its row and the "Todas las tiendas" row carry equal counts.
  for (const char* row : {"horario;horario.wav;Centro;1;0;0;siempre\r\n",
                          "horario;horario.wav;Todas las tiendas;1;0;0;siempre\r\n",
                          "oferta;oferta.mp3;Centro;1;0;0;del 01/03/2025 al 31/03/2025\r\n",
                          "oferta;oferta.mp3;Todas las tiendas;1;0;0;del 01/03/2025 al 31/03/2025\r\n"})
    EXPECT_NE(csv.find(row), std::string::npos) << row << " not in\n" << csv;

  const QString html = ChainReportHtml(made.report, QStringLiteral("/c"), QDateTime::currentDateTime());
  EXPECT_TRUE(html.contains(QStringLiteral("Programación: del 01/03/2025 al 31/03/2025")))
      << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("Programación: siempre"))) << html.toStdString();
}

}  // namespace
