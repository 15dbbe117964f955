// The proof-of-play log: the lines as a Spanish spreadsheet reads them, the
// monthly files, a folder that cannot be written, and lines that stay whole
// when two writers append at once or one is killed in the middle.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "playback/core/play_log.h"
#include "playback/core/play_log_file.h"
#include "tests/library/state_test_support.h"
#include "text/core/csv_field.h"

namespace {

using statetest::Folder;
using statetest::ReadBytes;
using statetest::WriteBytes;

const std::string Bom = "\xEF\xBB\xBF";
const std::string Header = "fecha;hora;lista;archivo;título;artista;resultado;segundos;final\r\n";

std::tm Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

PlayEvent Event(PlayEventResult result, PlayEventList list, std::string path, std::string title = {},
                std::string artist = {}, std::string error = {}) {
  PlayEvent e;
  e.result = result;
  e.list = list;
  e.path = std::move(path);
  e.title = std::move(title);
  e.artist = std::move(artist);
  e.error = std::move(error);
  return e;
}

// The tests' clock: a local time the test sets, read in UTC.
class UtcClock {
 public:
  UtcClock() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void Set(int year, int month, int day, int hour, int minute, int second) {
    std::tm t = Local(year, month, day, hour, minute, second);
    std::lock_guard lock(mutex_);
    now_ = std::chrono::system_clock::from_time_t(timegm(&t));
  }
  PlayLog::Clock Clock() {
    return [this] {
      std::lock_guard lock(mutex_);
      return now_;
    };
  }

 private:
  std::mutex mutex_;
  std::chrono::system_clock::time_point now_{};
};

PlayEvent Ends(PlayEvent event, PlayEnd end, std::int32_t seconds) {
  event.end = end;
  event.seconds = seconds;
  return event;
}

TEST(PlayLogLine, TableOfEvents) {
  using R = PlayEventResult;
  using L = PlayEventList;
  // clang-format off
  const struct {
    const char* what;
    PlayEvent event;
    const char* line;
  } cases[] = {
      {"a track that played", Event(R::Played, L::Track, "/m/a.mp3", "Cancion", "Grupo"),
       "05/03/2025;04:07:09;tema;/m/a.mp3;Cancion;Grupo;emitido;;\r\n"},
      {"an announcement: no title, no artist", Event(R::Played, L::Announcement, "/l/oferta.wav"),
       "05/03/2025;04:07:09;locución;/l/oferta.wav;;;emitido;;\r\n"},
      {"a start that failed", Event(R::OpenFailed, L::Track, "/m/x.mp3", "no identificado", "no identificado",
                                    "Resource not found."),
       "05/03/2025;04:07:09;tema;/m/x.mp3;no identificado;no identificado;no se pudo abrir: Resource not found.;;\r\n"},
      {"an announcement that failed", Event(R::OpenFailed, L::Announcement, "/l/x.wav", "", "", "No existe"),
       "05/03/2025;04:07:09;locución;/l/x.wav;;;no se pudo abrir: No existe;;\r\n"},
      {"a track whose file stopped answering while it played",
       Event(R::Stalled, L::Track, "/nas/a.mp3", "T", "A", "El archivo ha dejado de responder: /nas/a.mp3"),
       "05/03/2025;04:07:09;tema;/nas/a.mp3;T;A;interrumpido: El archivo ha dejado de responder: /nas/a.mp3;;\r\n"},
      {"Stop with nothing named", Event(R::Stopped, L::None, ""), "05/03/2025;04:07:09;;;;;parado;;\r\n"},
      {"the jump, naming the track cut", Event(R::Jumped, L::Track, "/m/a.mp3", "T", "A"),
       "05/03/2025;04:07:09;tema;/m/a.mp3;T;A;salto;;\r\n"},
      {"a ; quotes the field", Event(R::Played, L::Track, "/m/uno;dos.mp3", "a;b", "c"),
       "05/03/2025;04:07:09;tema;\"/m/uno;dos.mp3\";\"a;b\";c;emitido;;\r\n"},
      {"a quote is doubled inside quotes", Event(R::Played, L::Track, "/m/\"x\".mp3", "Di \"hola\"", "x"),
       "05/03/2025;04:07:09;tema;\"/m/\"\"x\"\".mp3\";\"Di \"\"hola\"\"\";x;emitido;;\r\n"},
      {"line ends are quoted", Event(R::Played, L::Track, "/m/a\nb.mp3", "a\r\nb", "c\rd"),
       "05/03/2025;04:07:09;tema;\"/m/a\nb.mp3\";\"a\r\nb\";\"c\rd\";emitido;;\r\n"},
      {"an error text with ; and quotes", Event(R::OpenFailed, L::Track, "/m/a.mp3", "", "", "can't; \"x\""),
       "05/03/2025;04:07:09;tema;/m/a.mp3;;;\"no se pudo abrir: can't; \"\"x\"\"\";;\r\n"},
      {"a UTF-8 path stays as it is", Event(R::Played, L::Track, "/m\xC3\xBAsica/canci\xC3\xB3n.mp3"),
       "05/03/2025;04:07:09;tema;/música/canción.mp3;;;emitido;;\r\n"},
      {"a path that is not UTF-8 is read as Windows-1252",
       Event(R::Played, L::Track, "/m\xFAsica/canci\xF3n \x80.mp3"),
       "05/03/2025;04:07:09;tema;/música/canción €.mp3;;;emitido;;\r\n"},
      {"tag texts are Windows-1252", Event(R::Played, L::Track, "/a.mp3", "Canci\xF3n", "Pe\xF1\x61 \x93x\x94"),
       "05/03/2025;04:07:09;tema;/a.mp3;Canción;Peña “x”;emitido;;\r\n"},
      {"its end in full", Ends(Event(R::Finished, L::Announcement, "/l/oferta.wav"), PlayEnd::InFull, 30),
       "05/03/2025;04:07:09;locución;/l/oferta.wav;;;fin;30;completo\r\n"},
      {"Stop names the seconds heard", Ends(Event(R::Stopped, L::Track, "/m/a.mp3", "T", "A"), PlayEnd::Interrupted, 12),
       "05/03/2025;04:07:09;tema;/m/a.mp3;T;A;parado;12;interrumpido\r\n"},
      {"the shop's closing time", Ends(Event(R::OutOfHours, L::Track, "/m/a.mp3", "T", "A"), PlayEnd::Interrupted, 7),
       "05/03/2025;04:07:09;tema;/m/a.mp3;T;A;fuera de horario;7;interrumpido\r\n"},
      {"the close", Ends(Event(R::Closed, L::Announcement, "/l/a.wav"), PlayEnd::Interrupted, 3),
       "05/03/2025;04:07:09;locución;/l/a.wav;;;cierre;3;interrumpido\r\n"},
      {"the interrupting break", Ends(Event(R::BreakInterrupt, L::Track, "/m/a.mp3"), PlayEnd::Interrupted, 600),
       "05/03/2025;04:07:09;tema;/m/a.mp3;;;pausa para locuciones;600;interrumpido\r\n"},
      {"a spot asked for at once", Ends(Event(R::AiredNow, L::Track, "/m/a.mp3"), PlayEnd::Interrupted, 42),
       "05/03/2025;04:07:09;tema;/m/a.mp3;;;emisión inmediata;42;interrumpido\r\n"},
      {"a lost output, with its words",
       Ends(Event(R::OutputLost, L::Announcement, "/l/a.wav", "", "", "Conexión finalizada"), PlayEnd::Interrupted, 4),
       "05/03/2025;04:07:09;locución;/l/a.wav;;;sin salida de sonido: Conexión finalizada;4;interrumpido\r\n"},
      {"the end of an item heard by nobody", Ends(Event(R::OutputLost, L::Announcement, "/l/a.wav"), PlayEnd::Interrupted, 0),
       "05/03/2025;04:07:09;locución;/l/a.wav;;;sin salida de sonido;0;interrumpido\r\n"},
      {"an error while it played", Ends(Event(R::PlayFailed, L::Track, "/m/a.mp3", "", "", "Error interno"), PlayEnd::Interrupted, 7),
       "05/03/2025;04:07:09;tema;/m/a.mp3;;;error al reproducir: Error interno;7;interrumpido\r\n"},
      {"a start into no output", Event(R::Silent, L::Announcement, "/l/a.wav"),
       "05/03/2025;04:07:09;locución;/l/a.wav;;;sin salida de sonido;;\r\n"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(PlayLogLine(Local(2025, 3, 5, 4, 7, 9), c.event), c.line) << c.what;

  EXPECT_EQ(PlayLogLine(Local(1999, 12, 31, 23, 59, 59), Event(R::Stopped, L::None, "")),
            "31/12/1999;23:59:59;;;;;parado;;\r\n");
}

// A text field that a spreadsheet would take for a formula is written as
// text, with a `'` before it, and read back as it was; the numbers and the
// words of the log never are.
TEST(CsvField, ATextThatBeginsLikeAFormulaIsWrittenAsTextAndReadBack) {
  // clang-format off
  const struct { const char* text; const char* field; } cases[] = {
      {"=1+2", "'=1+2"},
      {"=HYPERLINK(\"http:x\";\"y\")", "\"'=HYPERLINK(\"\"http:x\"\";\"\"y\"\")\""},
      {"+34 600 000 000", "'+34 600 000 000"},
      {"-5 dB", "'-5 dB"},
      {"@SUMA(A1)", "'@SUMA(A1)"},
      {"\t=1", "'\t=1"},
      {"\r=1", "\"'\r=1\""},
      {"=", "'="},
      {"'=1+2", "''=1+2"},             // a ' of its own: one more, which the reader takes off
      {"''-x", "'''-x"},
      {"'abc", "'abc"},                // a ' before anything else is the text's own
      {"a=1", "a=1"},
      {" =1", " =1"},
      {"/l/=1+2.wav", "/l/=1+2.wav"},  // an absolute path begins with /
      {"", ""},
      {"'", "'"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(CsvField(c.text), c.field) << c.text;
    // The field's text once a reader has taken its quotes off.
    std::string unquoted = c.field;
    if (!unquoted.empty() && unquoted.front() == '"') {
      unquoted = unquoted.substr(1, unquoted.size() - 2);
      for (std::size_t at = unquoted.find("\"\""); at != std::string::npos;
           at = unquoted.find("\"\"", at + 1))
        unquoted.erase(at, 1);
    }
    EXPECT_EQ(CsvFieldText(unquoted), c.text) << "read back: " << c.text;
  }
  // What an older file holds, written without the guard, is read as it is.
  for (const char* old : {"=1+2", "-x", "'abc", "@y", "plain", ""}) EXPECT_EQ(CsvFieldText(old), old);

  // In the log: the path, the tag's fields; not the seconds.
  const PlayEvent e = Ends(Event(PlayEventResult::Finished, PlayEventList::Track, "-x.mp3", "=1+2", "@grupo"),
                           PlayEnd::InFull, 30);
  EXPECT_EQ(PlayLogLine(Local(2025, 3, 5, 4, 7, 9), e),
            "05/03/2025;04:07:09;tema;'-x.mp3;'=1+2;'@grupo;fin;30;completo\r\n");
}

TEST(PlayLogLine, TrackEventsTakeTheTitleAndArtistAsTheStripShowsThem) {
  TagBytes tag{};
  std::memcpy(tag.data(), "TAG", 3);
  std::memcpy(tag.data() + 3, "Tit\xF3lo", 6);
  tag[33] = 0;  // a zero in the first byte alone does not end the field
  std::memcpy(tag.data() + 34, "Artista", 7);
  const PlayEvent e = PlayEvent::ForTrack(PlayEventResult::Played, "/m/a.mp3", tag);
  EXPECT_EQ(e.list, PlayEventList::Track);
  EXPECT_EQ(e.title, "Tit\xF3lo");
  EXPECT_EQ(e.artist, "Artista");
  // The blanks that pad a field are no part of it; blanks inside it are.
  std::memcpy(tag.data() + 3, " Tono  uno                    ", 30);
  std::memcpy(tag.data() + 33, "                              ", 30);
  const PlayEvent padded = PlayEvent::ForTrack(PlayEventResult::Played, "/m/a.mp3", tag);
  EXPECT_EQ(padded.title, " Tono  uno");
  EXPECT_EQ(padded.artist, "");
  const PlayEvent a = PlayEvent::ForAnnouncement(PlayEventResult::OpenFailed, "/l/a.wav", "sin archivo");
  EXPECT_EQ(PlayLogLine(Local(2025, 1, 2, 3, 4, 5), a),
            "02/01/2025;03:04:05;locución;/l/a.wav;;;no se pudo abrir: sin archivo;;\r\n");
}

TEST(PlayLogFile, MonthlyNames) {
  EXPECT_EQ(PlayLogFileName(Local(2025, 3, 5, 0, 0, 0)), "registro-2025-03.csv");
  EXPECT_EQ(PlayLogFileName(Local(2025, 12, 31, 23, 59, 59)), "registro-2025-12.csv");
  EXPECT_EQ(PlayLogFileName(Local(2026, 1, 1, 0, 0, 0)), "registro-2026-01.csv");
}

TEST(PlayLogFile, TheByteOrderMarkAndHeaderHeadOnlyANewOrEmptyFile) {
  Folder folder;
  EXPECT_EQ(AppendPlayLogLine(folder.Path(), "r.csv", "uno\r\n"), "");
  EXPECT_EQ(AppendPlayLogLine(folder.Path(), "r.csv", "dos\r\n"), "");
  EXPECT_EQ(ReadBytes(folder / "r.csv"), Bom + Header + "uno\r\ndos\r\n");

  WriteBytes(folder / "empty.csv", "");
  EXPECT_EQ(AppendPlayLogLine(folder.Path(), "empty.csv", "uno\r\n"), "");
  EXPECT_EQ(ReadBytes(folder / "empty.csv"), Bom + Header + "uno\r\n");

  // A file of the user's own, or an older one: added to, never rewritten.
  WriteBytes(folder / "old.csv", "lo que hubiera\r\n");
  EXPECT_EQ(AppendPlayLogLine(folder.Path(), "old.csv", "uno\r\n"), "");
  EXPECT_EQ(ReadBytes(folder / "old.csv"), "lo que hubiera\r\nuno\r\n");
}

TEST(PlayLogFile, ALineCutShortByACrashDoesNotSwallowTheNextOne) {
  Folder folder;
  WriteBytes(folder / "r.csv", Bom + Header + "entero\r\nmedia l");
  EXPECT_EQ(AppendPlayLogLine(folder.Path(), "r.csv", "nueva\r\n", true), "");
  EXPECT_EQ(AppendPlayLogLine(folder.Path(), "r.csv", "otra\r\n", true), "");
  EXPECT_EQ(ReadBytes(folder / "r.csv"), Bom + Header + "entero\r\nmedia l\r\nnueva\r\notra\r\n");
}

TEST(PlayLogFile, AFolderThatIsNotThereGivesThePathAndTheSystemsText) {
  Folder folder;
  EXPECT_EQ(AppendPlayLogLine(folder / "no-such", "r.csv", "uno\r\n"),
            folder / "no-such/r.csv: No such file or directory");
}

TEST(PlayLog, EventsGoToTheFileOfTheirMonth) {
  Folder folder;
  UtcClock clock;
  PlayLog log(clock.Clock());
  log.SetFolder(folder.Path());
  clock.Set(2025, 1, 31, 23, 59, 58);
  log.Record(Event(PlayEventResult::Played, PlayEventList::Track, "/m/a.mp3", "A", "B"));
  clock.Set(2025, 2, 1, 0, 0, 1);
  log.Record(Event(PlayEventResult::Played, PlayEventList::Announcement, "/l/b.wav"));
  log.Record(Event(PlayEventResult::Stopped, PlayEventList::None, ""));
  ASSERT_TRUE(log.WaitUntilWritten(std::chrono::seconds(10)));

  EXPECT_EQ(ReadBytes(folder / "registro-2025-01.csv"),
            Bom + Header + "31/01/2025;23:59:58;tema;/m/a.mp3;A;B;emitido;;\r\n");
  EXPECT_EQ(ReadBytes(folder / "registro-2025-02.csv"),
            Bom + Header + "01/02/2025;00:00:01;locución;/l/b.wav;;;emitido;;\r\n" +
                "01/02/2025;00:00:01;;;;;parado;;\r\n");
}

TEST(PlayLog, ALineCutShortInAnEarlierRunIsEndedBeforeTheFirstNewLine) {
  Folder folder;
  WriteBytes(folder / "registro-2025-03.csv", Bom + Header + "05/03/2025;09:59:00;tema;/m/cor");
  UtcClock clock;
  clock.Set(2025, 3, 5, 10, 0, 0);
  PlayLog log(clock.Clock());
  log.SetFolder(folder.Path());
  log.Record(Event(PlayEventResult::Played, PlayEventList::Announcement, "/l/a.wav"));
  log.Record(Event(PlayEventResult::Stopped, PlayEventList::None, ""));
  ASSERT_TRUE(log.WaitUntilWritten(std::chrono::seconds(10)));
  EXPECT_EQ(ReadBytes(folder / "registro-2025-03.csv"),
            Bom + Header + "05/03/2025;09:59:00;tema;/m/cor\r\n" +
                "05/03/2025;10:00:00;locución;/l/a.wav;;;emitido;;\r\n" +
                "05/03/2025;10:00:00;;;;;parado;;\r\n");
}

// A log that cannot be written says so once per run and never throws; later
// lines are still tried.
void ExpectOneReport(const std::string& folderPath, const std::string& expected) {
  std::vector<std::string> reports;
  std::mutex mutex;
  {
    UtcClock clock;
    clock.Set(2025, 3, 5, 10, 0, 0);
    PlayLog log(clock.Clock());
    log.SetFolder(folderPath);
    log.SetFailureHandler([&](const std::string& text) {
      std::lock_guard lock(mutex);
      reports.push_back(text);
    });
    for (int i = 0; i < 5; ++i) log.Record(Event(PlayEventResult::Played, PlayEventList::Track, "/m/a.mp3"));
    ASSERT_TRUE(log.WaitUntilWritten(std::chrono::seconds(10)));
    log.Record(Event(PlayEventResult::Stopped, PlayEventList::None, ""));
    ASSERT_TRUE(log.WaitUntilWritten(std::chrono::seconds(10)));
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "No se puede escribir el registro de emisiones: " + expected);
}

TEST(PlayLog, AMissingFolderIsReportedOnce) {
  Folder folder;
  ExpectOneReport(folder / "gone", folder / "gone/registro-2025-03.csv: No such file or directory");
}

TEST(PlayLog, AReadOnlyFolderIsReportedOnce) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Folder folder;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  ExpectOneReport(folder.Path(), folder / "registro-2025-03.csv: Permission denied");
}

TEST(PlayLogFile, AFullDiskGivesTheSystemsText) {
  // /dev/full takes no byte: every write fails with "No space left on device".
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(AppendPlayLogLine("/dev", "full", "uno\r\n"), "/dev/full: No space left on device");
}

// A named pipe as the month's file, whose reader goes away in the middle of a
// line (a line longer than the pipe holds): the line fails with the system's
// text for it, as any other write does, and the process goes on. Run in a
// child, which a SIGPIPE would end.
TEST(PlayLogFile, AReaderThatGoesAwayGivesTheSystemsTextAndEndsNothing) {
  Folder folder;
  const std::string file = folder / "r.csv";
  ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
  const statetest::ChildRun run = statetest::RunInChild([&] {
    alarm(20);
    std::thread reader([&] {
      const int fd = open(file.c_str(), O_RDONLY);  // waits for the writer's open
      char some[100];
      if (fd >= 0 && read(fd, some, sizeof some) >= 0) close(fd);
    });
    const std::string text = AppendPlayLogLine(folder.Path(), "r.csv", std::string(1 << 20, 'x') + "\r\n");
    reader.join();
    return text;
  });
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
      << "the child ended by signal " << (WIFSIGNALED(run.status) ? WTERMSIG(run.status) : 0);
  EXPECT_EQ(run.text, file + ": " + std::system_category().message(EPIPE));
}

TEST(PlayLog, AFolderThatStopsAnsweringIsReportedOnceAndHoldsNothingUp) {
  // A named pipe where the month's file should be: the first line goes into
  // it, the next open waits for a reader that never comes, as a write to a
  // network share that no longer answers does.
  Folder folder;
  const std::string file = folder / "registro-2025-03.csv";
  ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
  std::vector<std::string> reports;
  std::mutex mutex;
  {
    UtcClock clock;
    clock.Set(2025, 3, 5, 10, 0, 0);
    PlayLog log(clock.Clock());
    log.SetFolder(folder.Path());
    log.SetStuckAfter(std::chrono::milliseconds(100));
    log.SetFailureHandler([&](const std::string& text) {
      std::lock_guard lock(mutex);
      reports.push_back(text);
    });
    log.Record(Event(PlayEventResult::Played, PlayEventList::Track, "/m/a.mp3"));
    ASSERT_TRUE(log.WaitUntilWritten(std::chrono::seconds(10)));
    log.Record(Event(PlayEventResult::Played, PlayEventList::Track, "/m/b.mp3"));  // hangs the writer
    EXPECT_FALSE(log.WaitUntilWritten(std::chrono::milliseconds(300)));
    for (int i = 0; i < 100; ++i) log.Record(Event(PlayEventResult::Stopped, PlayEventList::None, ""));
    std::lock_guard lock(mutex);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              "No se puede escribir el registro de emisiones: " + file + ": la carpeta no responde");
  }  // the end waits FinalWait at most, then leaves the writer to the system
  // The share answers at last: the writer's open returns, and it ends.
  const int reader = open(file.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_GE(reader, 0);
  usleep(100000);
  if (reader >= 0) close(reader);
  std::lock_guard lock(mutex);
  EXPECT_EQ(reports.size(), 1u) << "nothing is reported after the log has gone";
}

TEST(PlayLog, RecordReturnsAtOnceWhateverTheFolder) {
  // The writer thread does the writing: a thousand lines are handed over
  // without a single write in the caller.
  Folder folder;
  PlayLog log;
  log.SetFolder(folder.Path());
  for (int i = 0; i < 1000; ++i)
    log.Record(Event(PlayEventResult::Played, PlayEventList::Track, "/m/" + std::to_string(i)));
  ASSERT_TRUE(log.WaitUntilWritten(std::chrono::seconds(20)));
  int files = 0;
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    ++files;
    text = ReadBytes(entry.path().string()).value_or("");
  }
  ASSERT_GE(files, 1);
  if (files == 1) {
    // One line a record, in order (unless the month turned in the middle).
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 1001u);
    EXPECT_LT(text.find(";/m/998;"), text.find(";/m/999;"));
  }
}

// ------------------------------------------------------------ whole lines

// Line `n` of writer `who`: a path long enough to span more than one page, so
// that a write split in two would show.
std::string WriterLine(char who, int n) {
  PlayEvent e = Event(PlayEventResult::Played, PlayEventList::Track,
                      "/" + std::string(5000 + n % 7, who) + "/" + std::to_string(n));
  return PlayLogLine(Local(2025, 3, 5, 10, 0, 0), e);
}

// Checks every line of the log; returns the number of whole lines of each
// writer. A line that is none of theirs counts in `broken`.
struct Census {
  int a = 0, b = 0, c = 0, broken = 0;
};
Census Count(const std::string& text) {
  Census census;
  EXPECT_EQ(text.rfind(Bom + Header, 0), 0u) << "the file must begin with the mark and the header";
  std::size_t at = Bom.size() + Header.size();
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    at = end == std::string::npos ? text.size() : end + 2;
    const std::string prefix = "05/03/2025;10:00:00;tema;/";
    bool whole = false;
    if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size()) {
      const char who = line[prefix.size()];
      const std::size_t slash = line.find('/', prefix.size());
      const std::size_t semi = line.find(';', prefix.size());
      if (slash != std::string::npos && semi != std::string::npos && slash < semi) {
        const int n = std::atoi(line.substr(slash + 1, semi - slash - 1).c_str());
        if (line == WriterLine(who, n)) {
          whole = true;
          (who == 'a' ? census.a : who == 'b' ? census.b : census.c) += 1;
        }
      }
    }
    if (!whole) ++census.broken;
  }
  return census;
}

pid_t Writer(const std::string& folder, char who, int lines) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (int n = 0; lines < 0 || n < lines; ++n)
      if (!AppendPlayLogLine(folder, "r.csv", WriterLine(who, n)).empty()) _exit(1);
    _exit(0);
  }
  return pid;
}

TEST(PlayLogFile, TwoProcessesAppendingAtOnceInterleaveOnlyWholeLines) {
  Folder folder;
  ASSERT_EQ(AppendPlayLogLine(folder.Path(), "r.csv", WriterLine('c', 0)), "");
  const int lines = 1500;
  const pid_t a = Writer(folder.Path(), 'a', lines);
  const pid_t b = Writer(folder.Path(), 'b', lines);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  for (pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const Census census = Count(ReadBytes(folder / "r.csv").value_or(""));
  EXPECT_EQ(census.a, lines);
  EXPECT_EQ(census.b, lines);
  EXPECT_EQ(census.c, 1);
  EXPECT_EQ(census.broken, 0);
}

TEST(PlayLogFile, AWriterKilledInTheMiddleLeavesEveryEarlierLineWhole) {
  Folder folder;
  ASSERT_EQ(AppendPlayLogLine(folder.Path(), "r.csv", WriterLine('c', 0)), "");
  for (int round = 0; round < 5; ++round) {
    const pid_t pid = Writer(folder.Path(), 'a', -1);
    ASSERT_GT(pid, 0);
    usleep(20000 + round * 7000);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The next run's first line starts on a line of its own.
    ASSERT_EQ(AppendPlayLogLine(folder.Path(), "r.csv", WriterLine('b', round), true), "");
  }
  const Census census = Count(ReadBytes(folder / "r.csv").value_or(""));
  EXPECT_GT(census.a, 0);
  EXPECT_EQ(census.b, 5) << "every line after a kill is whole";
  EXPECT_LE(census.broken, 5) << "at most the line being written when each writer was killed";
}

}  // namespace
