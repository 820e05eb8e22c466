#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quillory::host {

// What a shell offers when it completes a value.
enum class ValueCompletion { none, file, modelId, transcriptionModelId, cleanupModelId, styleId, command };

// `--name VALUE`, or a flag when `valueName` is empty.
struct OptionSpec {
    QString name;
    QString shortName;
    QString valueName;
    QString description;
    QStringList choices;  // when set, the only values accepted
    QString defaultValue;
    ValueCompletion completion = ValueCompletion::none;
};

struct ArgumentSpec {
    QString name;
    bool optional = false;
    ValueCompletion completion = ValueCompletion::none;
};

// A subcommand: its arguments (after the command's name) in, its exit code out.
using Command = QCoro::Task<int> (*)(QStringList);

// A command, or one action of a command (`models list`). A command with actions
// takes the action's name as its first argument.
struct CommandSpec {
    QString name;
    QString summary;      // one line, lower case, no full stop
    QString description;  // sentences
    QList<ArgumentSpec> arguments;
    QList<OptionSpec> options;
    QList<CommandSpec> actions;
    Command run = nullptr;  // set on the commands, not on their actions
};

// A name and what it means: an environment variable, a file, an exit status.
struct Fact {
    QString name;
    QString description;
};

// The one description of the command line: the program reads its arguments by
// it, and `--help`, `quillory help COMMAND`, the manual page and the shell
// completions are written from it.
namespace commandTable {

// Options spelled in the table and read by the commands.
namespace option {
inline const QString json = QStringLiteral("json");
inline const QString model = QStringLiteral("model");
inline const QString modelFile = QStringLiteral("model-file");
inline const QString language = QStringLiteral("language");
inline const QString style = QStringLiteral("style");
inline const QString kind = QStringLiteral("kind");
inline const QString search = QStringLiteral("search");
}  // namespace option

QString programName();
QString summary();
QString description();  // paragraphs separated by a blank line

const QList<CommandSpec> &commands();
// The command or action with that name, or null.
const CommandSpec *find(const QList<CommandSpec> &specs, const QString &name);
// A command of the table; the caller knows it exists.
const CommandSpec &command(const QString &name);

const QList<OptionSpec> &programOptions();  // --help, --version
const OptionSpec &helpOption();
const OptionSpec &versionOption();
const QList<Fact> &environment();
const QList<Fact> &files();
const QList<Fact> &exitStatuses();

}  // namespace commandTable

}  // namespace quillory::host
