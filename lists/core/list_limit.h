// What the user is told when a list has reached its largest size.
#pragma once

// Windows-1252 bytes.
inline constexpr const char* ListFullText =
    "La lista ha llegado a su m\xE1ximo de 65535 elementos; no se han a\xF1"
    "adido los dem\xE1s";
