#pragma once

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

namespace quillory::host {

inline constexpr int kUsageError = 2;

QTextStream &standardOutput();
QTextStream &standardError();

// Parses a subcommand's arguments (without the program and command names);
// false, with the reason and `usage` on standard error, when they do not parse.
bool parseSubcommand(QCommandLineParser &parser, const QStringList &arguments, const QString &usage);

}  // namespace quillory::host
