#include "shell/url_launcher.h"

#include <QDesktopServices>

void DesktopUrlLauncher::Open(const QUrl& url) { QDesktopServices::openUrl(url); }

bool DesktopUrlLauncher::OpenFile(const QUrl& url) { return QDesktopServices::openUrl(url); }
