// The head office's commands, run without a window over a central folder:
//   tandemia --informe AAAA-MM --cadena CARPETA [--salida FICHERO]
//   tandemia --estado CARPETA
#pragma once

#include <optional>

#include <chrono>

#include <string>
#include <vector>

#include "shell/command_line/start_options.h"

// The chain's certificate (PDF and CSV), where they went on stdout, a failure
// on stderr. Returns 0 done, 1 the logs could not be read or the files
// written, 2 a month that is not AAAA-MM. Needs a QGuiApplication.
int RunChainReportCommand(const StartOptions& options);

// Prints one line per shop (chain_status.h). Returns 0 when no shop is
// marked, 1 when one is or the folder cannot be read, 2 for wrong options.
// The age limit is 5 minutes; a test run may set another (`ageLimit`).
int RunChainStatusCommand(const std::vector<std::string>& arguments,
                          std::optional<std::chrono::milliseconds> ageLimit = std::nullopt);
