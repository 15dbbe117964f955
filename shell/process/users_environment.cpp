#include "shell/process/users_environment.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

struct UsersValue {
  std::string name;
  std::optional<std::string> value;
};

// Written by the main thread at start-up, before any other runs; read on the
// GUI thread.
std::vector<UsersValue>& Kept() {
  static std::vector<UsersValue> kept;
  return kept;
}

}  // namespace

void KeepUsersValue(const std::string& name, std::optional<std::string> usersValue) {
  for (const UsersValue& kept : Kept())
    if (kept.name == name) return;  // the first one recorded is the user's
  Kept().push_back({name, std::move(usersValue)});
}

void SetForThisProcessOnly(const char* name, const char* value) {
  const char* before = std::getenv(name);
  KeepUsersValue(name, before ? std::optional<std::string>(before) : std::nullopt);
  ::setenv(name, value, 1);
}

QProcessEnvironment UsersEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const UsersValue& kept : Kept()) {
    const QString name = QString::fromLocal8Bit(kept.name);
    if (kept.value)
      environment.insert(name, QString::fromLocal8Bit(*kept.value));
    else
      environment.remove(name);
  }
  return environment;
}
