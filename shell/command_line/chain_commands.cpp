/*
 * Runs the two head-office commands and turns each outcome into printed lines and an exit status.
 * The report command gets options already parsed, while the status command parses its own
 * arguments. Both refuse bad input with 2 before they read a folder, and both catch the exceptions
 * of the work itself and return 1.
 */
#include "shell/command_line/chain_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include "report/core/chain_status.h"
#include "report/ui/chain_report_files.h"
#include "text/core/windows1252.h"

int RunChainReportCommand(const StartOptions& options) {
  const std::optional<ReportMonth> month = ParseReportMonth(options.reportMonth);
  if (!month) {
    std::fprintf(stderr, "tandemia: el mes del informe debe ser AAAA-MM, como 2025-03: %s\n",
                 options.reportMonth.c_str());
    return 2;
  }
  try {
    const MadeChainReport made = MakeChainReport(options.chainFolder, *month, options.reportOutput);
    std::printf("Informe de emisiones de la cadena de %s (%zu tiendas): %s y %s\n",
                ReportMonthName(*month).c_str(), made.report.shops.size(), PathToUtf8(made.pdf).c_str(),
                PathToUtf8(made.csv).c_str());
    // A shop that could not be read does not fail the command: the files are written and the
    // status stays 0, so a script learns of the gap from stderr only.
    for (const std::string& shop : made.report.unreadable)
      std::fprintf(stderr, "tandemia: no se ha podido leer %s\n", shop.c_str());
    if (!made.report.schedulesUnread.empty())
      std::fprintf(stderr,
                   "tandemia: no se ha podido leer la programaci\xC3\xB3n de la carpeta central: %s\n",
                   made.report.schedulesUnread.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tandemia: %s\n", e.what());
    return 1;
  }
}

int RunChainStatusCommand(const std::vector<std::string>& arguments,
                          std::optional<std::chrono::milliseconds> ageLimit) {
  const StartOptions options = ParseStartOptions(arguments);
  // --informe beside --estado is refused too, with the usage text alone when nothing else is
  // wrong.
  if (!options.error.empty() || !options.unknown.empty() || options.report) {
    for (const std::string& unknown : options.unknown)
      std::fprintf(stderr, "tandemia: opci\xC3\xB3n desconocida: %s\n", unknown.c_str());
    if (!options.error.empty()) std::fprintf(stderr, "tandemia: %s\n", options.error.c_str());
    std::fputs(StartUsage().c_str(), stderr);
    return 2;
  }
  // The cast drops fractions, so 1500 ms gives 1 s; 400 ms would give 0 and is raised to 1 s.
  const std::chrono::seconds limit =
      ageLimit
          ? std::max(std::chrono::seconds(1), std::chrono::duration_cast<std::chrono::seconds>(*ageLimit))
          : StatusAgeLimit;
  try {
    bool marked = false;
    for (const ShopStatusLine& line :
         ReadChainStatus(options.statusFolder, std::chrono::system_clock::now(), limit)) {
      std::printf("%s\n", StatusLineText(line).c_str());
      // Keeps the first mark while the loop goes on, so the shops after a marked one are still
      // printed.
      marked = marked || !line.mark.empty();
    }
    return marked ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tandemia: %s\n", e.what());
    return 1;
  }
}
