// What a shop sends back: its logs caught up in its folder of the central
// folder, whole lines only, after an outage too; and its status made from
// the programme's events and written as the log is.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "chain/core/chain_return.h"
#include "chain/core/log_return.h"
#include "chain/core/shop_status.h"
#include "library/core/whole_file.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// the next round reads it. Binary keeps the "\r\n" as given.
void Append(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}
std::string Content(const fs::path& file) { return ReadWholeFile(file.string()).value_or("<missing>"); }

// One shop and its central folder, each in a temporary folder. `logs` lives as long as the shop,
// so the rounds of a test share whatever it keeps from one to the next, as catching up after a
// failed round requires.
struct Shop {
  TempFolder start, central;
  LogReturn logs;
  fs::path copy(const std::string& name) const { return central.Path() / "registros" / "Centro" / name; }
  std::string Round(bool status = false, const ShopStatus& s = {}) {
    // An empty text means that the round had nothing to complain of; a failed one returns a text
    // that is not empty.
    return RunChainRound(start.Path().string(), logs, status, s, std::chrono::system_clock::now());
  }
  // First line the central folder, second the shop's name, which is also the name of its folder
  // under "registros" in copy().
  Shop() { start.Write("cadena.ini", central.Path().string() + "\r\nCentro\r\n"); }
};

TEST(LogReturn, CopiesEveryMonthsWholeLinesAndCatchesUpAfterAnOutage) {
  // How the central folder fails to take the copy, and how it comes back.
  const struct {
    const char* what;
    void (*block)(const fs::path& central);
    void (*unblock)(const fs::path& central);
  } outages[] = {
      {"a file where the shops' folder goes",
       [](const fs::path& c) {
         // With a plain file in the place of "registros", no folder can be made under that name.
         // The copies made so far go with it, so the round after the outage has to write March
         // again too, though its log has not changed.
         fs::remove_all(c / "registros");
         std::ofstream(c / "registros") << "x";
       },
       [](const fs::path& c) { fs::remove(c / "registros"); }},
      {"the central folder not there (a share not mounted)",
       [](const fs::path& c) { fs::rename(c, c.string() + ".away"); },
       [](const fs::path& c) { fs::rename(c.string() + ".away", c); }},
  };
  for (const auto& outage : outages) {
    SCOPED_TRACE(outage.what);
    Shop shop;
    const fs::path march = shop.start.Path() / "registro-2025-03.csv";
    const fs::path april = shop.start.Path() / "registro-2025-04.csv";
    Append(march, "marzo 1\r\n");
    // The second line has no line end yet: only the first may be copied.
    Append(april, "abril 1\r\nabril 2 a medias");
    EXPECT_EQ(shop.Round(), "");
    EXPECT_EQ(Content(shop.copy("registro-2025-03.csv")), "marzo 1\r\n");
    // The line being written waits for its end.
    EXPECT_EQ(Content(shop.copy("registro-2025-04.csv")), "abril 1\r\n");

    outage.block(shop.central.Path());
    // Ends the half line during the outage, and the next call adds another whole one. The copy
    // must later hold both, with "abril 2 a medias" joined to its end and nothing twice.
    Append(april, " y entera\r\n");
    Append(april, "abril 3\r\n");
    EXPECT_NE(shop.Round(), "");
    // A missing central folder must not be created by the round: on a share that is not mounted,
    // the logs would land on the local disc under the mount point.
    EXPECT_FALSE(fs::exists(shop.central.Path() / "registros" / "Centro"));  // nothing made elsewhere
    outage.unblock(shop.central.Path());
    // The same LogReturn saw the failed round, so this also checks that it did not count as sent
    // what never arrived.
    EXPECT_EQ(shop.Round(), "");
    EXPECT_EQ(Content(shop.copy("registro-2025-04.csv")),
              "abril 1\r\nabril 2 a medias y entera\r\nabril 3\r\n");
    EXPECT_EQ(Content(shop.copy("registro-2025-03.csv")), "marzo 1\r\n");
  }
}

TEST(LogReturn, ACopyRemovedOrChangedAtTheHeadOfficeIsWrittenAgain) {
  Shop shop;
  Append(shop.start.Path() / "registro-2025-03.csv", "uno\r\n");
  ASSERT_EQ(shop.Round(), "");
  fs::remove(shop.copy("registro-2025-03.csv"));
  ASSERT_EQ(shop.Round(), "");
  EXPECT_EQ(Content(shop.copy("registro-2025-03.csv")), "uno\r\n");
  // Opened without append, so the text replaces the copy. It is longer than the log (11 bytes
  // against 5), so adding to the copy could not make the two equal again.
  std::ofstream(shop.copy("registro-2025-03.csv"), std::ios::binary) << "otra cosa\r\n";
  ASSERT_EQ(shop.Round(), "");
  EXPECT_EQ(Content(shop.copy("registro-2025-03.csv")), "uno\r\n");
}

TEST(LogReturn, AShopThatFollowsNoCentralFolderWritesNothing) {
  Shop shop;
  // The slash keeps "no/vale" from being the name of a single folder, so the shop follows no
  // central folder. That is no failure: the round returns an empty text even when asked for the
  // status.
  shop.start.Write("cadena.ini", shop.central.Path().string() + "\r\nno/vale\r\n");
  Append(shop.start.Path() / "registro-2025-03.csv", "uno\r\n");
  EXPECT_EQ(shop.Round(true), "");
  // Not even "registros" may be made.
  EXPECT_TRUE(fs::is_empty(shop.central.Path()));
}

TEST(ShopStatus, FollowsTheProgrammesEvents) {
  const auto start = [](PlayEventResult r, PlayEventList list, const char* path, const char* error = "") {
    PlayEvent e;
    e.result = r;
    e.list = list;
    e.path = path;
    e.error = error;
    return e;
  };
  const auto T = PlayEventList::Track, N = PlayEventList::None;
  using R = PlayEventResult;
  // The three texts of a status are the state, the item sounding and the last failure, in the
  // order of the columns of estado.csv. A failed open is kept as path and text, "/m/x.mp3: No
  // existe", and outlives the next start; a newer one takes its place. A lost output keeps its
  // text alone.
  const struct {
    const char* what;
    std::vector<PlayEvent> events;
    ShopStatus status;
  } cases[] = {
      {"before any event", {}, {"parado", "", ""}},
      {"a track sounds", {start(R::Played, T, "/m/a.mp3")}, {"sonando", "/m/a.mp3", ""}},
      {"into no output", {start(R::Silent, T, "/m/a.mp3")}, {"sin salida de sonido", "/m/a.mp3", ""}},
      {"the output lost",
       {start(R::Played, T, "/m/a.mp3"), start(R::OutputLost, T, "/m/a.mp3", "Conexión")},
       {"sin salida de sonido", "", "Conexión"}},
      {"a failure then a start",
       {start(R::OpenFailed, T, "/m/x.mp3", "No existe"), start(R::Played, T, "/m/a.mp3")},
       {"sonando", "/m/a.mp3", "/m/x.mp3: No existe"}},
      {"Stop", {start(R::Played, T, "/m/a.mp3"), start(R::Stopped, T, "/m/a.mp3")}, {"parado", "", ""}},
      {"a pass in which nothing opened",
       {start(R::OpenFailed, T, "/m/x.mp3", "No existe"), start(R::OpenFailed, T, "/m/y.mp3", "No existe"),
        start(R::Stopped, N, "")},
       {"sin archivos que reproducir", "", "/m/y.mp3: No existe"}},
      {"the closing time while a track sounds",
       {start(R::Played, T, "/m/a.mp3"), start(R::OutOfHours, T, "/m/a.mp3")},
       {"fuera de horario", "", ""}},
      {"the closing time between two items",
       {start(R::Played, T, "/m/a.mp3"), start(R::Finished, T, "/m/a.mp3"), start(R::OutOfHours, N, "")},
       {"fuera de horario", "", ""}},
      {"the opening after it",
       {start(R::OutOfHours, N, ""), start(R::Played, T, "/m/b.mp3")},
       {"sonando", "/m/b.mp3", ""}},
      {"Stop after a track that sounded, with nothing sounding",
       {start(R::Played, T, "/m/a.mp3"), start(R::Finished, T, "/m/a.mp3"), start(R::Stopped, N, "")},
       {"parado", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tracker for each case, since the status depends on all the events recorded before.
    ShopStatusTracker tracker;
    for (const PlayEvent& e : c.events) tracker.Record(e);
    EXPECT_EQ(tracker.Current(), c.status);
  }
}

TEST(ShopStatus, IsWrittenAsTheLogIs) {
  std::tm local{};
  // tm_mon counts from 0 and tm_year from 1900, so 0 and 127 give the "01/2027" expected below.
  local.tm_mday = 5, local.tm_mon = 0, local.tm_year = 127, local.tm_hour = 9, local.tm_min = 7,
  local.tm_sec = 3;
  // The path is quoted because it holds the separator, and the apostrophe keeps a spreadsheet from
  // taking "=fallo" as a formula. The byte order mark is a literal of its own: joined to "fecha",
  // the escape \xBF would take the letters "fe" as more hexadecimal digits.
  EXPECT_EQ(ShopStatusText(local, {"sonando", "/c/a;b.mp3", "=fallo"}),
            "\xEF\xBB\xBF"
            "fecha;hora;estado;sonando;\xC3\xBAltimo fallo\r\n"
            "05/01/2027;09:07:03;sonando;\"/c/a;b.mp3\";'=fallo\r\n");
  Shop shop;
  ASSERT_EQ(shop.Round(true, {"parado", "", ""}), "");
  // Only the end of the row is compared, as its date and time are those of the round.
  EXPECT_NE(Content(shop.copy("estado.csv")).find(";parado;;\r\n"), std::string::npos);
}

TEST(ChainReturn, ItsEndSendsTheLastLinesAndTheStatusAsTheCloseLeftIt) {
  Shop shop;
  const fs::path log = shop.start.Path() / "registro-2025-03.csv";
  Append(log, "uno\r\n");
  ChainReturn::Options options;
  // An hour is far longer than the test, so no timed round can send the later changes: what
  // arrives after the first round was sent by the object's end.
  options.roundEvery = options.statusEvery = std::chrono::hours(1);
  auto chain = std::make_unique<ChainReturn>(shop.start.Path().string(), options);
  // The first round, at the start.
  for (int i = 0; i < 200 && !fs::exists(shop.copy("estado.csv")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The wait above gives up after 200 looks 20 ms apart, about 4 s; the copy then reads as
  // "<missing>" and the test stops here.
  ASSERT_NE(Content(shop.copy("estado.csv")).find(";parado;"), std::string::npos);
  PlayEvent played;
  played.list = PlayEventList::Track;
  played.path = "/m/a.mp3";
  chain->Status().Record(played);
  Append(log, "dos\r\n");
  // The last round has to be over when the destructor returns, since the copies are read right
  // after it with no wait.
  chain.reset();
  EXPECT_EQ(Content(shop.copy("registro-2025-03.csv")), "uno\r\ndos\r\n");
  EXPECT_NE(Content(shop.copy("estado.csv")).find(";sonando;/m/a.mp3;"), std::string::npos);
}

}  // namespace
