// What the command line may ask of a start, and the folder a start from the
// desktop menu works in.
//
//   tandemia                      the lists live in the current folder
//   tandemia --carpeta-personal   the lists live in ~/Tandemia (made when missing)
//   tandemia --reproducir         REPRODUCIR is pressed once the lists are loaded
//   tandemia --informe AAAA-MM [--salida FICHERO]
//                                 writes the month's certificate of the
//                                 announcements (PDF and CSV) and ends
//   tandemia --informe AAAA-MM --cadena CARPETA [--salida FICHERO]
//                                 the same for every shop of a central folder
//   tandemia --estado CARPETA     one line per shop of a central folder, and
//                                 status 1 when any is marked
#pragma once

#include <string>
#include <vector>

struct StartOptions {
  bool personalFolder = false;  // --carpeta-personal
  bool playWhenLoaded = false;  // --reproducir
  bool help = false;            // --help, -h
  std::string reportMonth;      // --informe AAAA-MM (or --informe=AAAA-MM)
  std::string reportOutput;     // --salida FICHERO (or --salida=FICHERO)
  bool report = false;          // --informe was given
  std::string chainFolder;      // --cadena CARPETA, with --informe
  std::string statusFolder;     // --estado CARPETA
  std::vector<std::string> unknown;
  // What is wrong with the options' values (UTF-8); empty when nothing.
  std::string error;
};

// `arguments` without the program's name, after Qt has taken its own.
StartOptions ParseStartOptions(const std::vector<std::string>& arguments);

// Whether `arguments` ask for the certificate (--informe): the program then
// makes it without a window.
bool AsksForReport(const std::vector<std::string>& arguments);

// Whether `arguments` ask for the chain's status (--estado): printed
// without a window.
bool AsksForChainStatus(const std::vector<std::string>& arguments);

// The usage text printed by --help and after an unknown option (UTF-8).
std::string StartUsage();

// The folder named "Tandemia" in the user's home ($HOME, else the password
// database's entry); empty when no home is known.
std::string PersonalFolder();

// Makes `folder` when it is missing and makes it the current folder. Returns
// the empty text, or the error box's text: "No se puede usar la carpeta " and
// the folder, ": " and the system's own text.
std::string EnterFolder(const std::string& folder);

// The error box's text of a second copy in a folder where one already runs.
inline constexpr const char* AlreadyOpenHereText = "Tandemia ya est\xC3\xA1 abierto en esta carpeta.";
