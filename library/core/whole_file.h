// A file's whole content read at once, for the files that are read whole
// (the play logs, the chain's status files): no size cap, unlike a settings
// file's read.
#pragma once

#include <optional>
#include <string>

// The bytes of the file at `path`, or nothing, with the system's error in
// `error` when it is given, when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path, int* error = nullptr);
