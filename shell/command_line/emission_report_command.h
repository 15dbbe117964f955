// `tandemia --informe AAAA-MM [--salida FICHERO]`: the month's certificate of
// the announcements made without a window, for a script or a remote session,
// from the log in the current folder (the start folder); with --cadena, the
// chain's (chain_commands.h).
#pragma once

#include "shell/command_line/start_options.h"

// Writes the PDF and the CSV and says where on stdout; a failure goes to
// stderr. Returns the exit status: 0 done, 1 the log could not be read or
// the files written, 2 a month that is not AAAA-MM. Needs a
// QGuiApplication (the offscreen platform does).
int RunEmissionReportCommand(const StartOptions& options);
