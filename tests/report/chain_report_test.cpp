// The chain's certificate and status over a central folder made by the test:
// several shops' logs of a month, each shop playing the spots from its own
// copy of the central folder, and the status files of shops of every age.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "report/core/chain_report.h"
#include "report/core/chain_status.h"
#include "support/temp_folder.h"

namespace {

const std::string Head =
    "\xEF\xBB\xBF"
    "fecha;hora;lista;archivo;t\xC3\xADtulo;artista;resultado;segundos;final\r\n";

std::string Spot(const std::string& when, const std::string& path, const std::string& end) {
  const std::string date = when.substr(0, 10), time = when.substr(11);
  std::string lines = date + ";" + time + ";locuci\xC3\xB3n;" + path + ";;;emitido;;\r\n";
  if (!end.empty()) lines += date + ";" + time + ";locuci\xC3\xB3n;" + path + ";;;fin;30;" + end + "\r\n";
  return lines;
}
std::string Failed(const std::string& when, const std::string& path) {
  return when.substr(0, 10) + ";" + when.substr(11) + ";locuci\xC3\xB3n;" + path +
         ";;;no se pudo abrir: No existe;;\r\n";
}

TEST(ChainReport, CountsEachSpotInEachShopAndInAll) {
  TempFolder central;
  // Each shop's spots live in its own copy of the central folder.
  central.Write(
      "registros/Centro/registro-2025-03.csv",
      Head + Spot("01/03/2025 09:00:00", "/home/centro/cadena/locuciones/oferta.mp3", "completo") +
          Spot("01/03/2025 10:00:00", "/home/centro/cadena/locuciones/oferta.mp3", "completo") +
          Spot("01/03/2025 11:00:00", "/home/centro/cadena/locuciones/Horario.wav", "interrumpido"));
  central.Write("registros/Norte/registro-2025-03.csv",
                Head + Spot("02/03/2025 09:00:00", "/srv/cadena/locuciones/oferta.mp3", "completo") +
                    Failed("02/03/2025 09:10:00", "/srv/cadena/locuciones/oferta.mp3") +
                    // Killed in the middle of it: no end line.
                    Spot("31/03/2025 23:59:00", "/srv/cadena/locuciones/Horario.wav", ""));
  // A shop with no log of the month, one with another month's only, and
  // what the synchronisation keeps for itself: not shops of the month.
  central.Write("registros/Sur/registro-2025-04.csv",
                Head + Spot("01/04/2025 09:00:00", "/l/oferta.mp3", "completo"));
  central.Write("registros/Este/estado.csv", "x");
  central.Write("registros/.stversions/registro-2025-03.csv",
                Head + Spot("01/03/2025 09:00:00", "/l/oferta.mp3", "completo"));

  const ChainReport chain = ReadChainReport(central.Path().string(), ReportMonth{2025, 3});
  EXPECT_EQ(chain.shops, (std::vector<std::string>{"Centro", "Norte"}));
  ASSERT_EQ(chain.spots.size(), 2u);
  struct Row {
    std::size_t spot;
    std::string shop;
    int inFull, interrupted, failed;
  };
  // Sorted by name whatever the case: "Horario" before "oferta".
  EXPECT_EQ(chain.spots[0].fileName, "Horario.wav");
  EXPECT_EQ(chain.spots[1].fileName, "oferta.mp3");
  EXPECT_EQ(chain.spots[1].name, "oferta");
  const Row rows[] = {
      {0, "Centro", 0, 1, 0},
      {0, "Norte", 0, 1, 0},
      {1, "Centro", 2, 0, 0},
      {1, "Norte", 1, 0, 1},
  };
  std::size_t seen[2] = {0, 0};
  for (const Row& row : rows) {
    const ChainSpotEmissions& spot = chain.spots[row.spot];
    ASSERT_LT(seen[row.spot], spot.shops.size());
    const ShopSpotCount& count = spot.shops[seen[row.spot]++];
    SCOPED_TRACE(spot.fileName + " in " + row.shop);
    EXPECT_EQ(count.shop, row.shop);
    EXPECT_EQ(count.inFull, row.inFull);
    EXPECT_EQ(count.interrupted, row.interrupted);
    EXPECT_EQ(count.failed, row.failed);
  }
  EXPECT_EQ(seen[0], chain.spots[0].shops.size());
  EXPECT_EQ(seen[1], chain.spots[1].shops.size());
  // In all the shops.
  EXPECT_EQ(chain.spots[0].interrupted, 2);
  EXPECT_EQ(chain.spots[1].inFull, 3);
  EXPECT_EQ(chain.spots[1].failed, 1);
}

// Each spot's campaign comes from the central folder's programacion.csv,
// whose paths are relative to that folder, found by the spot's file name
// whatever the folder each shop played it from.
TEST(ChainReport, EachSpotHasItsCampaignFromTheCentralFolder) {
  TempFolder central;
  central.Write("registros/Centro/registro-2025-03.csv",
                Head + Spot("01/03/2025 09:00:00", "/home/centro/cadena/locuciones/oferta.mp3", "completo") +
                    Spot("01/03/2025 10:00:00", "/home/centro/cadena/locuciones/horario.wav", "completo"));
  central.Write("registros/Norte/registro-2025-03.csv",
                Head + Spot("02/03/2025 09:00:00", "/srv/cadena/locuciones/oferta.mp3", "completo"));
  central.Write("programacion.csv",
                "\xEF\xBB\xBF"
                "archivo;desde;hasta;d\xC3\xAD"
                "as;horas\r\n"
                "locuciones/oferta.mp3;01/03/2025;31/03/2025;LMXJV;10:00-13:00\r\n"
                "./locuciones/verano.mp3;01/07/2025;31/08/2025;;\r\n");

  const ChainReport chain = ReadChainReport(central.Path().string(), ReportMonth{2025, 3});
  ASSERT_EQ(chain.spots.size(), 2u);
  EXPECT_EQ(chain.spots[0].fileName, "horario.wav");
  EXPECT_EQ(chain.spots[0].schedule, "siempre");
  EXPECT_EQ(chain.spots[1].fileName, "oferta.mp3");
  EXPECT_EQ(chain.spots[1].schedule, "del 01/03/2025 al 31/03/2025, de lunes a viernes, 10:00-13:00");
  EXPECT_TRUE(chain.schedulesUnread.empty());

  // A programacion.csv that cannot be read gives no campaign at all, and
  // says why, rather than "siempre" for every spot.
  std::filesystem::remove(central.Path() / "programacion.csv");
  std::filesystem::create_directory(central.Path() / "programacion.csv");
  const ChainReport unread = ReadChainReport(central.Path().string(), ReportMonth{2025, 3});
  ASSERT_EQ(unread.spots.size(), 2u);
  EXPECT_EQ(unread.spots[1].schedule, "");
  EXPECT_FALSE(unread.schedulesUnread.empty());
}

TEST(ChainReport, AFolderWithoutShopsLogsIsAnError) {
  TempFolder central;
  EXPECT_THROW(ReadChainReport((central.Path() / "registros").string(), ReportMonth{2025, 3}),
               std::runtime_error);
  central.Write("registros/.stfolder/x", "");
  EXPECT_TRUE(ReadChainReport(central.Path().string(), ReportMonth{2025, 3}).spots.empty());
}

TEST(ChainStatus, MarksByAgeAndState) {
  using std::chrono::seconds;
  const struct {
    const char* state;
    std::optional<seconds> age;
    const char* mark;
  } cases[] = {
      {"sonando", seconds(30), ""},
      {"parado", seconds(300), ""},
      {"fuera de horario", seconds(10), ""},
      {"sonando", seconds(301), "SIN NOTICIAS"},
      {"sin salida de sonido", seconds(10), "SIN SONIDO"},
      {"sin archivos que reproducir", seconds(10), "SIN SONIDO"},
      // Too old to say whether it still has no sound: no news first.
      {"sin salida de sonido", seconds(900), "SIN NOTICIAS"},
      {"sonando", std::nullopt, "SIN NOTICIAS"},
      {"", seconds(10), "SIN NOTICIAS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(StatusMark(c.state, c.age, StatusAgeLimit), c.mark);
  }
}

TEST(ChainStatus, AgeTexts) {
  using std::chrono::seconds;
  const struct {
    long long age;
    const char* text;
  } cases[] = {{-5, "ahora"},         {0, "hace 0 s"},    {59, "hace 59 s"},  {60, "hace 1 min"},
               {3599, "hace 59 min"}, {7200, "hace 2 h"}, {90000, "hace 1 d"}};
  for (const auto& c : cases) EXPECT_EQ(AgeText(seconds(c.age)), c.text) << c.age;
}

TEST(ChainStatus, ReadsEveryShopsStatusWithItsFileAge) {
  TempFolder central;
  const std::string head =
      "\xEF\xBB\xBF"
      "fecha;hora;estado;sonando;\xC3\xBAltimo fallo\r\n";
  const auto now = std::chrono::system_clock::now();
  const auto write = [&](const std::string& shop, const std::string& line, int secondsAgo) {
    const std::string path = central.Write("registros/" + shop + "/estado.csv", head + line);
    const std::time_t when = std::chrono::system_clock::to_time_t(now) - secondsAgo;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  };
  write("Norte", "05/01/2027;10:00:00;sonando;\"/c/locuciones/a;b.mp3\";\r\n", 20);
  write("Centro", "05/01/2027;09:00:00;sonando;/c/m.mp3;\r\n", 3600);
  write("Sur", "05/01/2027;10:00:00;sin salida de sonido;;Connection refused\r\n", 40);
  central.Write("registros/Oeste/registro-2027-01.csv", Head);  // never wrote its status

  const std::vector<ShopStatusLine> lines = ReadChainStatus(central.Path().string(), now);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(StatusLineText(lines[0]), "Centro: sonando, hace 1 h, /c/m.mp3 SIN NOTICIAS");
  EXPECT_EQ(StatusLineText(lines[1]), "Norte: sonando, hace 20 s, /c/locuciones/a;b.mp3");
  EXPECT_EQ(StatusLineText(lines[2]), "Oeste: sin estado SIN NOTICIAS");
  EXPECT_EQ(StatusLineText(lines[3]), "Sur: sin salida de sonido, hace 40 s SIN SONIDO");
  EXPECT_EQ(lines[3].lastFault, "Connection refused");
  // A shorter limit, as a test sets it.
  EXPECT_EQ(ReadChainStatus(central.Path().string(), now, std::chrono::seconds(10))[1].mark, "SIN NOTICIAS");
}

}  // namespace
