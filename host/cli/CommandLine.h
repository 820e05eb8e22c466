#pragma once

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

#include <qcoro/qcorotask.h>

namespace quillory::host {

inline constexpr int kFailure = 1;
inline constexpr int kUsageError = 2;

// A subcommand: its arguments (after the command's name) in, its exit code out.
using Command = QCoro::Task<int> (*)(QStringList);

// Runs a subcommand to its exit code. The one place where a command's failure
// becomes its display text on standard error and exit code 1.
QCoro::Task<int> runCommand(Command command, QStringList arguments);

QTextStream &standardOutput();
QTextStream &standardError();

// Parses a subcommand's arguments (without the program and command names);
// false, with the reason and `usage` on standard error, when they do not parse.
bool parseSubcommand(QCommandLineParser &parser, const QStringList &arguments, const QString &usage);

}  // namespace quillory::host
