#pragma once

// Passwords and tokens typed for tessara-ctl: twice without echo on a terminal, one line from
// anything else (a pipe, a file).

#include <QString>

namespace tessara::cli {

// Throws UsageError when nothing comes or the two entries differ. what names the secret in
// those messages ("password").
QString secretOrThrow(const char* prompt, const QString& what);

} // namespace tessara::cli
