// Where the main window and its controls lie, in the window's coordinates:
// the one table of their places. The layout code builds the window from it,
// the widget tests hold the window against it, and the end-to-end scripts'
// tests/e2e/layout.sh reads its rows as they are written here, one control a
// row: {"objectName", left, top, width, height}.
#pragma once

#include <string_view>

struct ControlPlace {
  const char* Name;  // the control's objectName()
  int Left;
  int Top;
  int Width;
  int Height;
};

// In the order the controls are made: a later one lies above an earlier one.
// clang-format off
inline constexpr ControlPlace MainWindowPlaces[] = {
    {"Form1",            0,   0, 500, 450},  // the window itself
    {"Bevel1",           0,   0, 500, 450},  // the frame around everything
    {"Image1",           2,   2, 496,  68},  // the banner
    {"Label1",         384, 432, 104,  16},  // the version
    {"SpeedButton1",   472,   0,  23,  22},  // "X"
    {"Label2",           8, 128, 133,  13},  // the track list's caption
    {"SpeedButton2",   448,   0,  23,  22},  // "_"
    {"Label3",         256, 128, 103,  13},  // the announcement list's caption
    {"SpeedButton3",     8,  80, 137,  33},  // AGREGAR TEMAS
    {"SpeedButton4",    88, 328, 137,  33},  // REPRODUCIR
    {"SpeedButton5",   168, 128,  81,  17},  // "Quitar temas"
    {"SpeedButton6",   280, 328, 137,  33},  // PARAR
    {"SpeedButton7",   352,  80, 137,  33},  // CONFIGURACIÓN
    {"PaintBox1",        8,  48, 313,  17},  // the now-playing strip
    {"Label4",           8, 432,  23,  13},  // "Ref: "
    {"Label5",          32, 432, 249,  13},  // the reference text, fixed: what fits shows
    {"Label6",           8,  32,  88,  13},  // "Estas escuchando"
    {"Bevel2",           6,  46, 318,  22},  // the strip's frame
    {"SpeedButton8",   176,  80, 137,  33},  // AGREGAR LOCUCION
    {"SpeedButton9",   392, 128,  97,  17},  // "Quitar locuciones"
    {"Label7",          16, 368, 249,  16},  // the question over the information button
    {"SpeedButton10",   80, 392, 201,  22},  // "Pulse Aquí para mas información"
    {"SpeedButton11",  304, 392, 113,  22},  // AYUDA
    {"ListView1",        8, 144, 241, 153},  // the track list
    {"ListView2",      256, 144, 233, 153},  // the announcement list
    {"CheckBox1",        8, 304, 145,  17},  // "Reproducir aleatóriamente"
};
// clang-format on

// The place of the control named `name`; a name that the table lacks does not
// compile.
consteval ControlPlace MainWindowPlace(std::string_view name) {
  for (const ControlPlace& place : MainWindowPlaces)
    if (name == place.Name) return place;
  throw "no such control in MainWindowPlaces";
}
