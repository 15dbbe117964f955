// The environment the programs the player opens get: the user's own. The
// player sets some variables for itself alone (LANGUAGE for the sound
// library's texts, a scale that fits the screen); a program it opens gets
// each of them back as the user had it, or not at all.
#pragma once

#include <QProcessEnvironment>
#include <optional>
#include <string>

// Sets `name` to `value` in this process and keeps the value it had (or
// none) for the programs the player opens. Call it before any thread runs:
// the environment is not safe to change beside one.
void SetForThisProcessOnly(const char* name, const char* value);

// Records that `name`'s value in this process is not the user's, who had
// `usersValue` (nullopt: no value at all).
void KeepUsersValue(const std::string& name, std::optional<std::string> usersValue);

// The process's environment as it is now, with every variable named above
// set back as the user had it.
QProcessEnvironment UsersEnvironment();
