// The command line of a start and the folder a start from the menu works in.
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "shell/command_line/start_options.h"
#include "support/scoped_environment.h"

namespace {

// Each row is parsed afresh, so no row depends on the one before. Options match whole and in their
// exact case: "--reproduce" and "--REPRODUCIR" set no flag and come back in unknown. A repeated
// option counts as given once.
TEST(StartOptions, TableOfCommandLines) {
  using Args = std::vector<std::string>;
  const struct {
    Args args;
    bool personal, play;
    Args unknown;
  } cases[] = {
      {{}, false, false, {}},
      {{"--carpeta-personal"}, true, false, {}},
      {{"--reproducir"}, false, true, {}},
      {{"--carpeta-personal", "--reproducir"}, true, true, {}},
      {{"--reproducir", "--carpeta-personal", "--reproducir"}, true, true, {}},
      {{"--reproduce", "lista.dat", "-r"}, false, false, {"--reproduce", "lista.dat", "-r"}},
      {{"--REPRODUCIR"}, false, false, {"--REPRODUCIR"}},
  };
  for (const auto& c : cases) {
    const StartOptions o = ParseStartOptions(c.args);
    // The rows carry no name, so the printed arguments are what identifies a failing one.
    EXPECT_EQ(o.personalFolder, c.personal) << testing::PrintToString(c.args);
    EXPECT_EQ(o.playWhenLoaded, c.play) << testing::PrintToString(c.args);
    // Compared as a vector, so the words not understood must keep their order: "--reproduce",
    // "lista.dat", "-r".
    EXPECT_EQ(o.unknown, c.unknown) << testing::PrintToString(c.args);
  }
  EXPECT_TRUE(ParseStartOptions({"--help"}).help);

  // The certificate's month and file, as two arguments or with "=".
  // clang-format off
  const struct { Args args; bool report; const char* month; const char* output; const char* error; } reports[] = {
      {{"--informe", "2025-03"}, true, "2025-03", "", ""},
      {{"--informe=2025-03", "--salida", "/tmp/a.pdf"}, true, "2025-03", "/tmp/a.pdf", ""},
      {{"--salida=b.pdf", "--carpeta-personal", "--informe", "2024-12"}, true, "2024-12", "b.pdf", ""},
      {{"--informe"}, true, "", "", "falta el mes tras --informe (AAAA-MM)"},
      {{"--informe", "2025-03", "--salida"}, true, "2025-03", "", "falta el archivo tras --salida"},
      {{"--salida", "a.pdf"}, false, "", "a.pdf", "--salida solo vale con --informe"},
  };
  // clang-format on
  for (const auto& r : reports) {
    const StartOptions o = ParseStartOptions(r.args);
    // AsksForReport takes the raw arguments, not the parsed result, and must agree with o.report
    // even on a faulty line: a lone "--informe" is true for both, with the error set as well.
    EXPECT_EQ(AsksForReport(r.args), r.report) << testing::PrintToString(r.args);
    EXPECT_EQ(o.report, r.report) << testing::PrintToString(r.args);
    EXPECT_EQ(o.reportMonth, r.month) << testing::PrintToString(r.args);
    EXPECT_EQ(o.reportOutput, r.output) << testing::PrintToString(r.args);
    // An error doesn't wipe what was read: "--informe 2025-03 --salida" keeps the month beside its
    // error, and "--salida a.pdf" alone keeps the file name.
    EXPECT_EQ(o.error, r.error) << testing::PrintToString(r.args);
    // A value taken by an option, such as "2025-03" after "--informe", must not also be listed as
    // unknown.
    EXPECT_TRUE(o.unknown.empty()) << testing::PrintToString(r.args);
  }
  EXPECT_TRUE(ParseStartOptions({"-h"}).unknown.empty());

  // The chain's certificate and status at the head office.
  // clang-format off
  const struct { Args args; bool report, status; const char* chain; const char* statusFolder; const char* error; } chains[] = {
      {{"--informe", "2025-03", "--cadena", "/srv/cadena"}, true, false, "/srv/cadena", "", ""},
      {{"--cadena=/srv/c", "--informe=2025-03", "--salida", "c.pdf"}, true, false, "/srv/c", "", ""},
      {{"--estado", "/srv/cadena"}, false, true, "", "/srv/cadena", ""},
      {{"--estado=/srv/c"}, false, true, "", "/srv/c", ""},
      {{"--estado"}, false, true, "", "", "falta la carpeta central tras --estado"},
      {{"--informe", "2025-03", "--cadena"}, true, false, "", "", "falta la carpeta central tras --cadena"},
      {{"--cadena", "/srv/c"}, false, false, "/srv/c", "", "--cadena solo vale con --informe"},
  };
  // clang-format on
  for (const auto& c : chains) {
    const StartOptions o = ParseStartOptions(c.args);
    EXPECT_EQ(AsksForReport(c.args), c.report) << testing::PrintToString(c.args);
    // "--cadena" alone asks for neither a report nor a status; it only gives an error, as it goes
    // with "--informe".
    EXPECT_EQ(AsksForChainStatus(c.args), c.status) << testing::PrintToString(c.args);
    EXPECT_EQ(o.chainFolder, c.chain) << testing::PrintToString(c.args);
    EXPECT_EQ(o.statusFolder, c.statusFolder) << testing::PrintToString(c.args);
    EXPECT_EQ(o.error, c.error) << testing::PrintToString(c.args);
    EXPECT_TRUE(o.unknown.empty()) << testing::PrintToString(c.args);
  }
}

TEST(StartOptions, ThePersonalFolderIsTandemiaInTheHome) {
  ScopedEnvironment env;
  env.Set("HOME", "/home/tienda");
  EXPECT_EQ(PersonalFolder(), "/home/tienda/Tandemia");
  // The slash at the end must not be doubled in the joined path.
  env.Set("HOME", "/home/tienda/");
  EXPECT_EQ(PersonalFolder(), "/home/tienda/Tandemia");
  // No HOME: the password database's entry for this user.
  env.Set("HOME", "");
  // The result depends on the account running the test, so only its shape can be checked; empty is
  // accepted too.
  const std::string fallback = PersonalFolder();
  // Strictly longer than the suffix: a bare "/Tandemia" would be a folder at the root, joined to
  // an empty home.
  EXPECT_TRUE(fallback.empty() || fallback.size() > std::string("/Tandemia").size());
  if (!fallback.empty()) {
    // 9 is the length of "/Tandemia".
    EXPECT_EQ(fallback.substr(fallback.size() - 9), "/Tandemia");
  }
}

// EnterFolder changes the working directory of the whole process, so the fixture notes it before
// each test and puts it back afterwards.
class EnterFolderTest : public ::testing::Test {
 protected:
  EnterFolderTest() : before_(std::filesystem::current_path()) {}
  // The body runs before the members are destroyed, so the process has left the temporary folder
  // by the time dir removes it.
  ~EnterFolderTest() override { std::filesystem::current_path(before_); }
  QTemporaryDir dir;

 private:
  std::filesystem::path before_;
};

TEST_F(EnterFolderTest, MakesTheFolderAtTheFirstStartAndEntersIt) {
  // Only the path is built here; the folder doesn't exist until the first EnterFolder call.
  const std::string folder = dir.filePath("Tandemia").toStdString();
  EXPECT_EQ(EnterFolder(folder), "");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
  // A relative name: the file lands in the folder only if the working directory really changed,
  // which the absolute path below confirms.
  std::ofstream("config.ini") << "kept";
  // Step out again, so that the second call starts outside a folder that already exists and has
  // contents.
  std::filesystem::current_path(dir.path().toStdString());
  EXPECT_EQ(EnterFolder(folder), "") << "the folder is there the next time";
  EXPECT_TRUE(std::filesystem::exists(folder + "/config.ini"));
}

TEST_F(EnterFolderTest, AFolderThatCannotBeUsedIsSaidWithTheSystemsText) {
  const std::string file = dir.filePath("Tandemia").toStdString();
  std::ofstream(file) << "not a folder";
  EXPECT_EQ(EnterFolder(file), "No se puede usar la carpeta " + file + ": Not a directory");
  // Here the file stands where a parent folder should be, and the system's text is the same.
  EXPECT_EQ(EnterFolder(file + "/sub"), "No se puede usar la carpeta " + file + "/sub: Not a directory");
  // An empty path, which PersonalFolder may return, has no name to show, so the message says
  // ~/Tandemia instead.
  EXPECT_EQ(EnterFolder(""), "No se puede usar la carpeta ~/Tandemia: No such file or directory");
}

}  // namespace
