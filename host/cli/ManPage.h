#pragma once

#include <QString>

namespace quillory::host {

// The manual page quillory(1), in roff with the man macros, written from the
// command table: every command, action, argument and option, the environment,
// the files and the exit statuses. `date` is the release's (YYYY-MM-DD).
QString manPage(const QString &version, const QString &date);

}  // namespace quillory::host
