/*
 * Makes one month's certificate from the log in the current folder, or passes the whole command on
 * when a central folder was given.
 */
#include "shell/command_line/emission_report_command.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "report/core/emission_report.h"
#include "report/ui/emission_report_files.h"
#include "shell/command_line/chain_commands.h"
#include "text/core/windows1252.h"

int RunEmissionReportCommand(const StartOptions& options) {
  // Comes before the month is looked at, since the chain's command checks it itself.
  if (!options.chainFolder.empty()) return RunChainReportCommand(options);
  const std::optional<ReportMonth> month = ParseReportMonth(options.reportMonth);
  if (!month) {
    std::fprintf(stderr, "tandemia: el mes del informe debe ser AAAA-MM, como 2025-03: %s\n",
                 options.reportMonth.c_str());
    return 2;
  }
  std::error_code ec;
  // With `ec`, a current folder that cannot be found gives an empty path; the throwing form would
  // escape, being outside the try.
  const std::string folder = std::filesystem::current_path(ec).string();
  try {
    const MadeReport made = MakeEmissionReport(folder, *month, options.reportOutput);
    std::printf("Informe de emisiones de %s: %s y %s\n", ReportMonthName(*month).c_str(),
                PathToUtf8(made.pdf).c_str(), PathToUtf8(made.csv).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tandemia: %s\n", e.what());
    return 1;
  }
}
