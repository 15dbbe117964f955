#include "shell/startup/scale_fit.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "shell/process/users_environment.h"
#include "shell/windows/window_placement.h"

namespace {

// The QT_SCALE_FACTOR the user had, handed from the first start to the
// second; "-" for none.
constexpr const char* ScaleBeforeFit = "TANDEMIA_SCALE_BEFORE_FIT";
constexpr const char* QtScale = "QT_SCALE_FACTOR";

std::optional<std::string> Value(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

ScaleFit::ScaleFit(int argc, char** argv) : arguments_(argv, argv + argc) {
  for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"})
    notification_.emplace_back(name, Value(name));
}

void ScaleFit::FitToTheScreen() const {
  // The second start: its environment keeps the fitted scale, which the
  // programs it opens do not get.
  if (const std::optional<std::string> before = Value(ScaleBeforeFit)) {
    KeepUsersValue(QtScale, *before == "-" ? std::nullopt : before);
    KeepUsersValue(ScaleBeforeFit, std::nullopt);
    return;
  }
  const ScaleChoice choice = ScaleToFit(QGuiApplication::primaryScreen());
  if (choice.qtScale <= 0) return;
  std::fputs(choice.told.c_str(), stderr);
  std::fflush(stderr);

  QProcessEnvironment environment = UsersEnvironment();
  const std::optional<std::string> user = Value(QtScale);
  environment.insert(ScaleBeforeFit, QString::fromStdString(user.value_or("-")));
  environment.insert(QtScale, QString::fromStdString(Hundredths(choice.qtScale)));
  for (const auto& [name, value] : notification_) {
    if (value)
      environment.insert(QString::fromStdString(name), QString::fromLocal8Bit(*value));
    else
      environment.remove(QString::fromStdString(name));
  }
  std::vector<std::string> variables;
  for (const QString& variable : environment.toStringList())
    variables.push_back(variable.toLocal8Bit().toStdString());

  // The program's own file, so that the process keeps its name; one started
  // through the loader (which the system then knows as the program) is
  // started through it again, with the program as the loader's argument.
  std::error_code error;
  const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  std::vector<std::string> arguments = arguments_;
  if (::getauxval(AT_BASE) == 0) arguments.insert(arguments.begin(), file.string());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  ::execve(file.c_str(), argv.data(), envp.data());
  // Not started again: it goes on as it is.
}
