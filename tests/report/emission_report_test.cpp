// The certificate's counts, from a month's log prepared as the player writes
// it: every way a play of an announcement can end, lines of tracks between
// them, a line cut by a crash, the end of the last play in the next month's
// file, and lines of the older form without the end columns.
#include "report/core/emission_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "playback/core/play_event.h"
#include "playback/core/play_log_file.h"

namespace {

using ::testing::ElementsAre;

const std::string Bom = "\xEF\xBB\xBF";
const std::string Header = "fecha;hora;lista;archivo;título;artista;resultado;segundos;final\r\n";

// One month of a shop: "oferta" (no title: named by its file), "horario"
// (heard twice in full) and tracks around them.
const std::string March =
    Bom + Header +
    // An end whose start went to February's file: counted there, not here.
    "01/03/2025;00:00:10;locución;/l/oferta.wav;;;fin;30;completo\r\n"
    "01/03/2025;09:00:00;tema;/m/uno.mp3;Canción;Grupo;emitido;;\r\n"
    "01/03/2025;09:03:00;tema;/m/uno.mp3;Canción;Grupo;fin;180;completo\r\n"
    // In full, handed over to the next item.
    "01/03/2025;09:03:00;locución;/l/oferta.wav;;;emitido;;\r\n"
    "01/03/2025;09:03:30;locución;/l/oferta.wav;;;fin;30;completo\r\n"
    "01/03/2025;09:03:30;locución;\"/l/hora;rio.mp3\";;;emitido;;\r\n"
    "01/03/2025;09:04:00;locución;\"/l/hora;rio.mp3\";;;fin;30;completo\r\n"
    // Stopped.
    "02/03/2025;10:00:00;locución;/l/oferta.wav;;;emitido;;\r\n"
    "02/03/2025;10:00:12;locución;/l/oferta.wav;;;parado;12;interrumpido\r\n"
    "02/03/2025;10:00:12;;;;;parado;;\r\n"
    // Killed mid-spot, its line cut by the crash, then a restart.
    "03/03/2025;11:00:00;locución;/l/oferta.wav;;;emitido;;\r\n"
    "03/03/2025;11:00:05;tema;/m/dos.mp3;;;\"no se pudo abrir: Recurso\r\n"
    "03/03/2025;11:02:00;tema;/m/uno.mp3;Canción;Grupo;emitido;;\r\n"
    "03/03/2025;11:05:00;tema;/m/uno.mp3;Canción;Grupo;fin;180;completo\r\n"
    // Failed: not found, and into no sound output (its end never counts).
    "04/03/2025;12:00:00;locución;/l/oferta.wav;;;\"no se pudo abrir: Recurso no encontrado: "
    "\"\"/l/oferta.wav\"\"\";;\r\n"
    "04/03/2025;12:00:01;locución;/l/oferta.wav;;;sin salida de sonido;;\r\n"
    "04/03/2025;12:00:31;locución;/l/oferta.wav;;;sin salida de sonido;0;interrumpido\r\n"
    // A lost output mid-spot.
    "05/03/2025;13:00:00;locución;/l/oferta.wav;;;emitido;;\r\n"
    "05/03/2025;13:00:04;locución;/l/oferta.wav;;;sin salida de sonido: Conexión "
    "finalizada;4;interrumpido\r\n"
    // A line of a version without the end columns: counted apart.
    "06/03/2025;14:00:00;locución;/l/oferta.wav;;;emitido\r\n"
    "06/03/2025;14:00:30;locución;/l/oferta.wav;;;parado\r\n"
    "garbage that is not the log's\r\n"
    // The last play of the month, whose end went to April's file.
    "31/03/2025;23:59:50;locución;\"/l/hora;rio.mp3\";;;emitido;;\r\n";

const std::string April = Bom + Header +
                          "01/04/2025;00:00:20;locución;\"/l/hora;rio.mp3\";;;fin;30;completo\r\n"
                          "01/04/2025;00:00:20;locución;/l/oferta.wav;;;emitido;;\r\n";

TEST(EmissionReport, CountsEveryWayAPlayEnds) {
  const EmissionReport report = CountEmissions(ReportMonth{2025, 3}, March, April);
  ASSERT_EQ(report.announcements.size(), 2u);
  const AnnouncementEmissions& horario = report.announcements[0];
  const AnnouncementEmissions& oferta = report.announcements[1];

  EXPECT_EQ(horario.name, "hora;rio");
  EXPECT_EQ(horario.path, "/l/hora;rio.mp3");
  EXPECT_EQ(horario.inFull, 2);
  EXPECT_EQ(horario.interrupted, 0);
  EXPECT_EQ(horario.failed, 0);
  EXPECT_EQ(horario.first, "01/03/2025 09:03:30");
  EXPECT_EQ(horario.last, "31/03/2025 23:59:50");
  EXPECT_THAT(horario.fullPlays, ElementsAre("01/03/2025 09:03:30", "31/03/2025 23:59:50"));

  EXPECT_EQ(oferta.name, "oferta");
  EXPECT_EQ(oferta.inFull, 1);
  EXPECT_EQ(oferta.interrupted, 3) << "stopped, killed, lost output";
  EXPECT_EQ(oferta.withoutEnd, 1) << "killed";
  EXPECT_EQ(oferta.byOlderVersion, 1) << "the line of the older form";
  EXPECT_THAT(oferta.olderVersionPlays, ElementsAre("06/03/2025 14:00:00"));
  EXPECT_EQ(oferta.failed, 2) << "not found, no sound output";
  EXPECT_EQ(oferta.first, "01/03/2025 09:03:00");
  EXPECT_EQ(oferta.last, "06/03/2025 14:00:00");
  EXPECT_THAT(oferta.fullPlays, ElementsAre("01/03/2025 09:03:00"));

  EXPECT_EQ(report.unreadLines, 2u) << "the cut line and the foreign one";
}

// The month of an upgrade: the older version wrote seven columns and no end
// lines, under its own header, and the new one goes on in the same file. The
// older starts are counted apart and never as interrupted; a month of the
// older form alone still names every play.
TEST(EmissionReport, TheMonthOfAnUpgradeCountsTheOlderPlaysApart) {
  const std::string olderHeader = "fecha;hora;lista;archivo;título;artista;resultado\r\n";
  const std::string older = Bom + olderHeader +
                            "01/03/2025;09:00:00;locución;/l/oferta.wav;;;emitido\r\n"
                            "01/03/2025;09:00:30;tema;/m/uno.mp3;Canción;Grupo;emitido\r\n"
                            "01/03/2025;09:02:00;locución;/l/oferta.wav;;;emitido\r\n"
                            "01/03/2025;09:02:10;locución;/l/oferta.wav;;;parado\r\n"
                            "02/03/2025;10:00:00;locución;/l/oferta.wav;;;no se pudo abrir: Recurso\r\n"
                            "02/03/2025;10:00:01;locución;/l/oferta.wav;;;emitido\r\n";
  const std::string newer =
      // The first play of the new version follows the last of the older one.
      "10/03/2025;09:00:00;locución;/l/oferta.wav;;;emitido;;\r\n"
      "10/03/2025;09:00:30;locución;/l/oferta.wav;;;fin;30;completo\r\n"
      // Killed: the next start comes without its end.
      "11/03/2025;09:00:00;locución;/l/oferta.wav;;;emitido;;\r\n"
      "11/03/2025;09:05:00;tema;/m/uno.mp3;Canción;Grupo;emitido;;\r\n";

  const struct {
    const char* what;
    std::string log;
    int inFull, interrupted, withoutEnd, byOlderVersion, failed;
    const char* last;
  } months[] = {
      {"both forms", older + newer, 1, 1, 1, 3, 1, "11/03/2025 09:00:00"},
      {"the older form alone", older, 0, 0, 0, 3, 1, "02/03/2025 10:00:01"},
  };
  for (const auto& m : months) {
    const EmissionReport report = CountEmissions(ReportMonth{2025, 3}, m.log);
    EXPECT_EQ(report.unreadLines, 0u) << m.what;
    ASSERT_EQ(report.announcements.size(), 1u) << m.what;
    const AnnouncementEmissions& oferta = report.announcements[0];
    EXPECT_EQ(oferta.inFull, m.inFull) << m.what;
    EXPECT_EQ(oferta.interrupted, m.interrupted) << m.what;
    EXPECT_EQ(oferta.withoutEnd, m.withoutEnd) << m.what;
    EXPECT_EQ(oferta.byOlderVersion, m.byOlderVersion) << m.what;
    EXPECT_EQ(oferta.failed, m.failed) << m.what;
    EXPECT_THAT(oferta.olderVersionPlays,
                ElementsAre("01/03/2025 09:00:00", "01/03/2025 09:02:00", "02/03/2025 10:00:01"))
        << m.what;
    EXPECT_EQ(oferta.first, "01/03/2025 09:00:00") << m.what;
    EXPECT_EQ(oferta.last, m.last) << m.what;
    EXPECT_TRUE(report.HasOlderVersionPlays()) << m.what;
  }
  EXPECT_FALSE(CountEmissions(ReportMonth{2025, 3}, Bom + Header + newer).HasOlderVersionPlays());
}

TEST(EmissionReport, WithoutTheNextMonthTheLastPlayIsNotProven) {
  const EmissionReport report = CountEmissions(ReportMonth{2025, 3}, March);
  ASSERT_EQ(report.announcements.size(), 2u);
  EXPECT_EQ(report.announcements[0].inFull, 1);
  EXPECT_EQ(report.announcements[0].withoutEnd, 1);
  // The next month's file gives an end only to the play that was open.
  const EmissionReport other = CountEmissions(ReportMonth{2025, 3}, Bom + Header, April);
  EXPECT_TRUE(other.announcements.empty());
}

// Spots whose names, or whose titles, a spreadsheet would take for formulas:
// the log the player writes holds them as text, and the certificate counts
// and names them as they are.
TEST(EmissionReport, NamesThatBeginLikeFormulasComeBackFromTheLogAsTheyAre) {
  // clang-format off
  const struct { const char* path; const char* title; const char* name; } spots[] = {
      {"=1+2.wav", "", "=1+2"},
      {"=HYPERLINK(\"http:x\";\"y\").wav", "", "=HYPERLINK(\"http:x\";\"y\")"},
      {"+34.wav", "", "+34"},
      {"-oferta.wav", "", "-oferta"},
      {"@campana.wav", "", "@campana"},
      {"\tfin.wav", "", "\tfin"},
      {"'=comilla.wav", "", "'=comilla"},
      {"'simple.wav", "", "'simple"},
      {"/l/uno.wav", "=1+2", "=1+2"},
      {"/l/dos.wav", "-3 dB", "-3 dB"},
      {"/l/tres.wav", "''@x", "''@x"},
  };
  // clang-format on
  std::string log = Bom + Header;
  int second = 0;
  for (const auto& s : spots) {
    PlayEvent start = PlayEvent::ForAnnouncement(PlayEventResult::Played, s.path);
    start.title = s.title;
    PlayEvent end = start;
    end.result = PlayEventResult::Finished;
    end.end = PlayEnd::InFull;
    end.seconds = 30;
    for (const PlayEvent* e : {&start, &end}) {
      std::tm when{};
      when.tm_year = 125;
      when.tm_mon = 2;
      when.tm_mday = 1;
      when.tm_min = second / 60;
      when.tm_sec = second++ % 60;
      const std::string line = PlayLogLine(when, *e);
      // No field of the line begins as a formula does, quoted or not.
      for (const char* risk :
           {";=", ";+", ";-", ";@", ";\t", ";\"=", ";\"+", ";\"-", ";\"@", ";\"\t", ";\"\r"})
        EXPECT_EQ(line.find(risk), std::string::npos) << "'" << risk << "' in " << line;
      log += line;
    }
  }
  const EmissionReport report = CountEmissions(ReportMonth{2025, 3}, log);
  EXPECT_EQ(report.unreadLines, 0u);
  ASSERT_EQ(report.announcements.size(), std::size(spots));
  for (const auto& s : spots) {
    const auto found = std::find_if(report.announcements.begin(), report.announcements.end(),
                                    [&s](const AnnouncementEmissions& a) { return a.path == s.path; });
    ASSERT_NE(found, report.announcements.end()) << s.path;
    EXPECT_EQ(found->name, s.name) << s.path;
    EXPECT_EQ(found->inFull, 1) << s.path;
    EXPECT_EQ(found->interrupted + found->failed, 0) << s.path;
  }

  // A log written before the guard: its fields are read as they were.
  const EmissionReport old = CountEmissions(
      ReportMonth{2025, 3}, Bom + Header +
                                "01/03/2025;09:00:00;locución;=1+2.wav;;;emitido;;\r\n"
                                "01/03/2025;09:00:30;locución;=1+2.wav;;;fin;30;completo\r\n"
                                "01/03/2025;09:01:00;locución;/l/x.wav;'oferta;;emitido;;\r\n"
                                "01/03/2025;09:01:30;locución;/l/x.wav;'oferta;;fin;30;completo\r\n");
  ASSERT_EQ(old.announcements.size(), 2u);
  EXPECT_EQ(old.announcements[0].name, "'oferta");
  EXPECT_EQ(old.announcements[1].path, "=1+2.wav");
  EXPECT_EQ(old.announcements[1].name, "=1+2");
  EXPECT_EQ(old.announcements[0].inFull + old.announcements[1].inFull, 2);
}

TEST(EmissionReport, NamesMonthsAndFiles) {
  // clang-format off
  const struct { const char* path; const char* title; const char* name; } names[] = {
      {"/l/oferta.wav", "", "oferta"},
      {"/l/Oferta de verano.MP3", "", "Oferta de verano"},
      {"/l/dos.puntos.wma", "", "dos.puntos"},
      {"/l/.oculto", "", ".oculto"},
      {"sin_carpeta.wav", "", "sin_carpeta"},
      {"/l/oferta.wav", "Oferta de la semana", "Oferta de la semana"},
  };
  // clang-format on
  for (const auto& n : names) EXPECT_EQ(AnnouncementName(n.path, n.title), n.name) << n.path;

  ASSERT_TRUE(ParseReportMonth("2025-03"));
  EXPECT_EQ(ParseReportMonth("2025-03")->month, 3);
  EXPECT_EQ(ParseReportMonth("2025-12")->year, 2025);
  for (const char* bad : {"2025-13", "2025-00", "2025-3", "25-03", "2025/03", "marzo", "", "2025-03-01"})
    EXPECT_FALSE(ParseReportMonth(bad)) << bad;
  EXPECT_EQ(ReportMonthName(ReportMonth{2025, 3}), "marzo de 2025");
  EXPECT_EQ(ReportLogFileName(NextReportMonth(ReportMonth{2025, 12})), "registro-2026-01.csv");
}

TEST(EmissionReport, ReadsTheFolderAndSaysWhyNot) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("emission_report_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "registro-2025-03.csv", std::ios::binary) << March;
  std::ofstream(folder / "registro-2025-04.csv", std::ios::binary) << April;
  const EmissionReport report = ReadEmissionReport(folder.string(), ReportMonth{2025, 3});
  ASSERT_EQ(report.announcements.size(), 2u);
  EXPECT_EQ(report.announcements[0].inFull, 2);
  try {
    ReadEmissionReport(folder.string(), ReportMonth{2025, 5});
    ADD_FAILURE() << "a month without its log";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(
        std::string(e.what()).rfind(
            "No se puede leer el registro de emisiones: " + folder.string() + "/registro-2025-05.csv: ", 0),
        0u)
        << e.what();
  }
  std::filesystem::remove_all(folder);
}

// Each spot is given its schedule from the folder's programacion.csv, found
// by its path as the log writes it (a name in Windows-1252 is written in
// UTF-8 there); a spot without one always runs.
TEST(EmissionReport, EachSpotHasItsScheduleFromTheFolder) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("emission_report_schedules_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string log = Bom + Header +
                          "02/03/2025;10:00:00;locución;/l/canción.wav;;;emitido;;\r\n"
                          "02/03/2025;10:00:20;locución;/l/canción.wav;;;fin;20;completo\r\n"
                          "02/03/2025;10:01:00;locución;/l/oferta.wav;;;emitido;;\r\n"
                          "02/03/2025;10:01:20;locución;/l/oferta.wav;;;fin;20;completo\r\n";
  std::ofstream(folder / "registro-2025-03.csv", std::ios::binary) << log;
  std::ofstream(folder / "programacion.csv", std::ios::binary)
      << Bom
      << "archivo;desde;hasta;d\xC3\xAD"
         "as;horas\r\n"
      << "/l/canci\xF3n.wav;01/03/2025;31/03/2025;LMXJV;10:00-13:00,17:00-20:00\r\n";
  const EmissionReport report = ReadEmissionReport(folder.string(), ReportMonth{2025, 3});
  std::filesystem::remove_all(folder);
  ASSERT_EQ(report.announcements.size(), 2u);
  EXPECT_EQ(report.announcements[0].path, "/l/canción.wav");
  EXPECT_EQ(report.announcements[0].schedule,
            "del 01/03/2025 al 31/03/2025, de lunes a viernes, 10:00-13:00 y 17:00-20:00");
  EXPECT_EQ(report.announcements[1].schedule, "siempre");
}

}  // namespace
