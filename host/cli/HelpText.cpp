/*
 * Builds the plain-text help from the command table: the overview, one command's full help and the
 * short usage shown after a mistake. A synopsis starts as a list of unbreakable parts that
 * `synopsisLines` lays out, while prose goes through `wrapped`. Both break lines by `kWidth` and
 * end with a newline, so callers join the pieces without adding line ends. Nothing here prints;
 * the callers get strings.
 */
#include "HelpText.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillory::host::helpText {

namespace {

constexpr qsizetype kWidth = 80;
constexpr qsizetype kTermColumn = 24;

// `text` broken into lines of at most `kWidth` columns: the first goes on from
// column `start` (after a term), the others start at column `indent`.
QString wrapped(const QString &text, qsizetype indent, qsizetype start = 0) {
    // Pads from `start` to `indent`, as after a term: with indent 24 and start 12 it adds 12
    // spaces. When `start` is past `indent`, the max keeps the count from going negative and the
    // text goes on from `start`.
    QString result(std::max<qsizetype>(indent - start, 0), u' ');
    qsizetype column = std::max(start, indent);
    bool lineEmpty = true;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // A word may end exactly at the limit: from column 74, a space and five letters give 80
        // and stay, six letters break. The first word of a line is never moved, so one longer than
        // the width overruns instead of leaving an empty line.
        if (!lineEmpty && column + 1 + word.size() > kWidth) {
            result += u'\n' + QString(indent, u' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            result += u' ';
            ++column;
        }
        result += word;
        column += word.size();
        lineEmpty = false;
    }
    return result + u'\n';
}

// Each wrapped paragraph already ends in a newline, so joining with one more puts a blank line
// between them.
QString paragraphs(const QString &text, qsizetype indent) {
    QStringList parts;
    for (const QString &paragraph : text.split(u"\n\n"_s)) parts << wrapped(paragraph, indent);
    return parts.join(u'\n');
}

// A term and its description: on one line when the term leaves room, else below it.
QString termLine(const QString &term, const QString &description, qsizetype indent) {
    const QString line = QString(indent, u' ') + term;
    // At least two spaces must separate the term from the description: `  -h, --help` is 12 wide
    // and gets 12 spaces, and 22 is the widest that still fits.
    if (line.size() + 2 <= kTermColumn) return line + wrapped(description, kTermColumn, line.size());
    return line + u'\n' + wrapped(description, kTermColumn);
}

QString optionList(const QList<OptionSpec> &options, qsizetype indent) {
    QString text;
    for (const OptionSpec &option : options) text += termLine(optionTerm(option), option.description, indent);
    return text;
}

// The parts of a synopsis, which a line never breaks: "FILE", "[--model ID]".
QStringList synopsisParts(const CommandSpec &command, const CommandSpec *action) {
    const CommandSpec &spec = action ? *action : command;
    QStringList parts{command.name};
    if (action) parts << action->name;
    for (const ArgumentSpec &argument : spec.arguments) {
        parts << (argument.optional ? u'[' + argument.name + u']' : argument.name);
    }
    for (const OptionSpec &option : spec.options) parts << u'[' + optionTerm(option) + u']';
    return parts;
}

// `lead` and the synopsis, continued under its first argument when it is too long.
QString synopsisLines(const QString &lead, const CommandSpec &command, const CommandSpec *action) {
    const QStringList parts = synopsisParts(command, action);
    // The command's name, with the action's if there is one, stays on the first line after the
    // lead. With a lead of two spaces and `transcribe` the text is 12 long, so `indent` is 13,
    // where continued parts begin.
    const qsizetype words = action ? 2 : 1;
    QString text = lead + parts.sliced(0, words).join(u' ');
    const qsizetype indent = text.size() + 1;
    qsizetype column = text.size();
    for (const QString &part : parts.sliced(words)) {
        if (column + 1 + part.size() > kWidth) {
            // One space short of `indent`, since each part below brings its own leading space.
            text += u'\n' + QString(indent - 1, u' ');
            column = indent - 1;
        }
        text += u' ' + part;
        column += 1 + part.size();
    }
    return text + u'\n';
}

QString usageLines(const CommandSpec &command) {
    const QString program = commandTable::programName() + u' ';
    if (command.actions.isEmpty()) return synopsisLines(u"Usage: "_s + program, command, nullptr);
    QString text;
    for (const CommandSpec &action : command.actions) {
        // Seven spaces match the width of `Usage: `, which lines up the later actions under the
        // first.
        text += synopsisLines((text.isEmpty() ? u"Usage: "_s : u"       "_s) + program, command, &action);
    }
    return text;
}

}  // namespace

QString optionValue(const OptionSpec &option) {
    return option.choices.isEmpty() ? option.valueName : option.choices.join(u'|');
}

QString optionTerm(const OptionSpec &option) {
    QString term = u"--"_s + option.name;
    if (!option.shortName.isEmpty()) term = u"-"_s + option.shortName + u", "_s + term;
    const QString value = optionValue(option);
    return value.isEmpty() ? term : term + u' ' + value;
}

QString synopsis(const CommandSpec &command, const CommandSpec *action) {
    return synopsisParts(command, action).join(u' ');
}

QString overview() {
    const QString program = commandTable::programName();
    QString text = u"Quillory: "_s + commandTable::summary() + u".\n\n"_s;
    text += u"Usage: "_s + program + u"\n       "_s + program + u" COMMAND [ARGUMENTS]\n\n"_s;
    text += paragraphs(commandTable::description(), 0) + u"\nCommands:\n"_s;
    for (const CommandSpec &command : commandTable::commands()) {
        // A command without actions stands as its own single entry, so one loop serves both cases;
        // the null action then makes the synopsis use the command's own arguments and options.
        const QList<CommandSpec> entries = command.actions.isEmpty() ? QList{command} : command.actions;
        for (const CommandSpec &entry : entries) {
            text += synopsisLines(u"  "_s, command, command.actions.isEmpty() ? nullptr : &entry);
            text += wrapped(entry.summary, 6);
        }
    }
    text += u"\nOptions:\n"_s + optionList(commandTable::programOptions(), 2);
    text += u"\n`"_s + program + u" help COMMAND` tells more about a command,\n`man "_s + program
            + u"` everything.\n"_s;
    return text;
}

QString command(const CommandSpec &command) {
    QString text = usageLines(command) + u'\n' + paragraphs(command.description, 0);
    if (command.actions.isEmpty()) {
        text += u"\nOptions:\n"_s + optionList(command.options + QList{commandTable::helpOption()}, 2);
        return text;
    }
    for (const CommandSpec &action : command.actions) {
        text += u'\n' + synopsisLines(commandTable::programName() + u' ', command, &action);
        text += paragraphs(action.description, 4) + optionList(action.options, 4);
    }
    text += u"\nOptions:\n"_s + optionList({commandTable::helpOption()}, 2);
    return text;
}

QString usage(const CommandSpec &command) {
    return usageLines(command) + u"`"_s + commandTable::programName() + u" help "_s + command.name
           + u"` tells more.\n"_s;
}

}  // namespace quillory::host::helpText
