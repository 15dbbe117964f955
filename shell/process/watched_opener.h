// The desktop's opener (xdg-open) started with an argument list, never a
// shell, and watched without waiting: when it cannot start, or ends with a
// status other than 0, the caller is told why, with the opener's own words
// ("no method available"), from the event loop.
//
// Its error output goes to a small in-memory file of the player's (4 KB: what
// goes beyond is refused to the writer, never a signal), not a pipe: the
// viewer the opener starts inherits it and may outlive the player, and a pipe
// whose reader has gone would end it on its next warning. An opener still
// running when the player ends is left running: the process ends with _exit
// (process_end.h) and the opener's watcher is never destroyed, so nothing
// kills it.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

// Why the opener failed, UTF-8: its words and its status.
using OpenerFailed = std::function<void(const std::string& why)>;

// Starts `program` with `arguments` in `environment`; `failed` is called at
// most once, later, when it could not start or ended with a failure.
void StartWatchedOpener(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment, OpenerFailed failed);

// The words for an opener named `name` that ended with `status` (or crashed)
// after writing `errorOutput` (the system's bytes): "no method available
// (xdg-open terminó con el estado 3)".
std::string OpenerEndedText(const QString& name, int status, bool crashed, const QByteArray& errorOutput);
