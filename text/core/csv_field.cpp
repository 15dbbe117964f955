#include "text/core/csv_field.h"

#include <string_view>

namespace {

// Whether `text`, after the `'` it begins with, begins with what a
// spreadsheet may read as the start of a formula.
bool BeginsLikeAFormula(std::string_view text) {
  const std::size_t first = text.find_first_not_of('\'');
  return first != std::string_view::npos &&
         std::string_view("=+-@\t\r").find(text[first]) != std::string_view::npos;
}

}  // namespace

std::string CsvField(const std::string& utf8) {
  const std::string text = BeginsLikeAFormula(utf8) ? "'" + utf8 : utf8;
  if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvFieldText(std::string field) {
  // Only a field that CsvField guarded begins with a `'` and then a formula's start.
  if (!field.empty() && field[0] == '\'' && BeginsLikeAFormula(field)) field.erase(0, 1);
  return field;
}
