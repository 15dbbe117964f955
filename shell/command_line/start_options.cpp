/*
 * Parses the command line into a StartOptions and finds and enters the folder that a start works
 * in. Parsing neither prints nor stops: a bad value leaves a text in `error`, an unrecognised
 * argument goes to `unknown`, and the caller decides what to do with them. The folder functions
 * likewise report failure by what they return, an empty path or an error text.
 */
#include "shell/command_line/start_options.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "text/core/windows1252.h"

namespace {

// The value of `--name VALUE` or `--name=VALUE` at `arguments[i]`, moving
// `i` past it; nothing when `arguments[i]` is not that option.
std::optional<std::string> ValueOf(const char* name, const std::vector<std::string>& arguments,
                                   std::size_t& i, bool& missing) {
  // `i` moves only when the value is a separate argument, so a call that does not match leaves it
  // for the next option to be tried.
  const std::string& a = arguments[i];
  const std::string option = name;
  // The "=" is part of the comparison, so "--informes" does not match "--informe". "--informe="
  // matches with an empty value.
  if (a.rfind(option + "=", 0) == 0) return a.substr(option.size() + 1);
  if (a != option) return std::nullopt;
  // An empty text, not nullopt, is returned here: the option was recognised, and `missing` tells
  // this case from an empty value that was given.
  if (i + 1 >= arguments.size()) {
    missing = true;
    return std::string();
  }
  return arguments[++i];
}

}  // namespace

// Accepts the same two spellings as ValueOf; a new spelling has to be added in both places.
bool AsksForReport(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments)
    if (a == "--informe" || a.rfind("--informe=", 0) == 0) return true;
  return false;
}

bool AsksForChainStatus(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments)
    if (a == "--estado" || a.rfind("--estado=", 0) == 0) return true;
  return false;
}

StartOptions ParseStartOptions(const std::vector<std::string>& arguments) {
  StartOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    bool missing = false;
    if (std::optional<std::string> month = ValueOf("--informe", arguments, i, missing)) {
      options.report = true;
      options.reportMonth = *month;
      // An empty month, as in "--informe=", is no error at this point, unlike an empty value of
      // the other options; the report commands check the month's form.
      if (missing) options.error = "falta el mes tras --informe (AAAA-MM)";
      continue;
    }
    if (std::optional<std::string> output = ValueOf("--salida", arguments, i, missing)) {
      options.reportOutput = *output;
      if (missing || output->empty()) options.error = "falta el archivo tras --salida";
      continue;
    }
    if (std::optional<std::string> folder = ValueOf("--cadena", arguments, i, missing)) {
      options.chainFolder = *folder;
      if (missing || folder->empty()) options.error = "falta la carpeta central tras --cadena";
      continue;
    }
    if (std::optional<std::string> folder = ValueOf("--estado", arguments, i, missing)) {
      options.statusFolder = *folder;
      if (missing || folder->empty()) options.error = "falta la carpeta central tras --estado";
      continue;
    }
    if (a == "--carpeta-personal")
      options.personalFolder = true;
    else if (a == "--reproducir")
      options.playWhenLoaded = true;
    else if (a == "--help" || a == "-h")
      options.help = true;
    else
      options.unknown.push_back(a);
  }
  // Checked after the loop so that the order does not matter: "--salida x --informe 2025-03"
  // passes. An error already found is kept.
  if (options.error.empty() && !options.reportOutput.empty() && !options.report)
    options.error = "--salida solo vale con --informe";
  if (options.error.empty() && !options.chainFolder.empty() && !options.report)
    options.error = "--cadena solo vale con --informe";
  return options;
}

std::string StartUsage() {
  // The literal is split before "edad" because a hex escape takes in every hex digit that follows,
  // and e, d and a are hex digits.
  return "Uso: tandemia [--carpeta-personal] [--reproducir] [--help]\n"
         "       tandemia [--carpeta-personal] --informe AAAA-MM [--salida FICHERO]\n"
         "       tandemia --informe AAAA-MM --cadena CARPETA [--salida FICHERO]\n"
         "       tandemia --estado CARPETA\n"
         "  --carpeta-personal  guarda las listas, la configuraci\xC3\xB3n y el registro de emisiones\n"
         "                      en ~/Tandemia (sin esta opci\xC3\xB3n, en la carpeta actual)\n"
         "  --reproducir        pulsa REPRODUCIR al cargar las listas\n"
         "  --informe AAAA-MM   escribe el informe de emisiones de las locuciones de ese mes\n"
         "                      (informe-AAAA-MM.pdf y .csv en la carpeta) y termina\n"
         "  --salida FICHERO    con --informe: el PDF se escribe en FICHERO y el CSV a su lado\n"
         "  --cadena CARPETA    con --informe: el informe de toda la cadena, de los registros de\n"
         "                      cada tienda en CARPETA/registros (informe-cadena-AAAA-MM.pdf y\n"
         "                      .csv en la carpeta actual)\n"
         "  --estado CARPETA    una l\xC3\xADnea por tienda de la carpeta central: su estado y su\n"
         "                      antig\xC3\xBC"
         "edad; termina con 1 si alguna est\xC3\xA1 SIN NOTICIAS o SIN SONIDO\n"
         "  -h, --help          muestra estas opciones y termina\n";
}

std::string PersonalFolder() {
  std::string home;
  // An empty HOME counts as unset and falls through to the password database.
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    home = entry->pw_dir;
  }
  if (home.empty()) return {};
  // Avoids a doubled slash: "/home/ana" becomes "/home/ana/Tandemia", and a home of "/" gives
  // "/Tandemia".
  if (home.back() != '/') home += '/';
  return home + "Tandemia";
}

std::string EnterFolder(const std::string& folder) {
  int error = 0;
  if (folder.empty()) {
    // PersonalFolder returns an empty path when no home is known; it ends here as a missing
    // folder, and the message names "~/Tandemia" instead.
    error = ENOENT;
  } else if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    // EEXIST is let through even when the name belongs to a plain file, which chdir then refuses.
    // Only the last level is made, so a missing parent fails here. errno is copied at once, before
    // building the message can change it.
    error = errno;
  } else if (::chdir(folder.c_str()) != 0) {
    error = errno;
  }
  if (error == 0) return {};
  return "No se puede usar la carpeta " + PathToUtf8(folder.empty() ? "~/Tandemia" : folder) + ": " +
         std::system_category().message(error);
}
