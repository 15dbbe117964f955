// One field of the CSV files the player writes (the proof-of-play log, the
// monthly certificate), made for a spreadsheet set to Spanish: `;` between
// fields, and a field quoted (quotes doubled) where it holds `;`, `"`, CR or
// LF.
//
// A spreadsheet takes a cell that begins with `=`, `+`, `-` or `@` for a
// formula (and some take a tab or a CR before one), so whoever names a spot
// file or tags an .mp3 would write a live formula into the document a shop
// hands its client. Such a text field is written with a `'` before it, which
// makes the cell text; the player's own reader takes that `'` off again.
// Numbers, dates and times are written as they are and never go through here.
#pragma once

#include <string>

// `utf8` as one field: a `'` before it where it begins like a formula
// (after any `'` of its own), then quoted where it must be.
std::string CsvField(const std::string& utf8);

// The text of a field that CsvField wrote, its quotes already taken off: the
// `'` it put before a text that begins like a formula is taken off again.
// A field of an older file, written without that `'`, comes back as it is.
std::string CsvFieldText(std::string field);
