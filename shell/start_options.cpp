/*
 * Reads the command line and chooses and enters the working folder. Failures come back as values:
 * unrecognised arguments in a list, an unknown home as an empty path, and a folder that can't be
 * entered as a message for the user.
 */
#include "shell/start_options.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "text/core/windows1252.h"

// Matches whole arguments, in any order; repeats change nothing. The program's own name must be
// left out, or it lands in `unknown`.
StartOptions ParseStartOptions(const std::vector<std::string>& arguments) {
  StartOptions options;
  for (const std::string& a : arguments) {
    if (a == "--carpeta-personal")
      options.personalFolder = true;
    else if (a == "--reproducir")
      options.playWhenLoaded = true;
    else if (a == "--help" || a == "-h")
      options.help = true;
    else
      options.unknown.push_back(a);
  }
  return options;
}

std::string StartUsage() {
  return "Uso: tandemia [--carpeta-personal] [--reproducir] [--help]\n"
         "  --carpeta-personal  guarda las listas, la configuraci\xC3\xB3n y el registro de emisiones\n"
         "                      en ~/Tandemia (sin esta opci\xC3\xB3n, en la carpeta actual)\n"
         "  --reproducir        pulsa REPRODUCIR al cargar las listas\n"
         "  -h, --help          muestra estas opciones y termina\n";
}

std::string PersonalFolder() {
  std::string home;
  // An empty HOME counts as unset, and the password database is asked instead.
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    home = entry->pw_dir;
  }
  if (home.empty()) return {};
  // "/home/u" and "/home/u/" both give "/home/u/Tandemia".
  if (home.back() != '/') home += '/';
  return home + "Tandemia";
}

// Returns an empty string on success, and relative paths then resolve inside `folder`. Only the
// last level is created. EEXIST is let through even for a plain file, which chdir then refuses.
std::string EnterFolder(const std::string& folder) {
  int error = 0;
  if (folder.empty()) {
    error = ENOENT;
  } else if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    error = errno;
  } else if (::chdir(folder.c_str()) != 0) {
    error = errno;
  }
  if (error == 0) return {};
  return "No se puede usar la carpeta " + PathToUtf8(folder.empty() ? "~/Tandemia" : folder) + ": " +
         std::system_category().message(error);
}
