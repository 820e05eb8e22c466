#include "ManPage.h"

#include "cli/CommandTable.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace quillory::host {

namespace {

// Text made safe for roff: backslashes and non-ASCII characters escaped, the
// hyphens that start options made minus signs (so that they can be copied),
// and `commands` set in bold.
QString roff(const QString &text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\\') {
            escaped += u"\\e"_s;
        } else if (c.unicode() > 0x7e) {
            escaped += u"\\[u"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0') + u']';
        } else {
            escaped += c;
        }
    }
    static const QRegularExpression longOption(uR"((^|[\s\[(`])--(?=[a-z]))"_s);
    static const QRegularExpression shortOption(uR"((^|[\s\[(`])-(?=[a-z]))"_s);
    static const QRegularExpression quoted(u"`([^`]*)`"_s);
    escaped.replace(longOption, uR"(\1\-\-)"_s);
    escaped.replace(shortOption, uR"(\1\-)"_s);
    escaped.replace(quoted, uR"(\fB\1\fR)"_s);
    return escaped;
}

// A line of text that roff must not read as a request.
QString line(const QString &text) {
    const QString escaped = roff(text);
    if (escaped.startsWith(u'.') || escaped.startsWith(u'\'')) return u"\\&"_s + escaped + u'\n';
    return escaped + u'\n';
}

QString paragraphs(const QString &text) {
    QStringList parts;
    for (const QString &paragraph : text.split(u"\n\n"_s)) parts << line(paragraph);
    return parts.join(u".PP\n"_s);
}

QString bold(const QString &text) { return u"\\fB"_s + roff(text) + u"\\fR"_s; }
QString italic(const QString &text) { return u"\\fI"_s + roff(text) + u"\\fR"_s; }

QString optionTerm(const OptionSpec &option) {
    QString term = bold(u"--"_s + option.name);
    if (!option.shortName.isEmpty()) term = bold(u"-"_s + option.shortName) + u", "_s + term;
    if (!option.choices.isEmpty()) {
        QStringList values;
        for (const QString &choice : option.choices) values << bold(choice);
        return term + u' ' + values.join(u'|');
    }
    return option.valueName.isEmpty() ? term : term + u' ' + italic(option.valueName);
}

QString synopsis(const CommandSpec &command, const CommandSpec *action) {
    const CommandSpec &spec = action ? *action : command;
    QStringList parts{bold(commandTable::programName() + u' ' + command.name + (action ? u' ' + action->name : QString()))};
    for (const ArgumentSpec &argument : spec.arguments) {
        parts << (argument.optional ? u'[' + italic(argument.name) + u']' : italic(argument.name));
    }
    for (const OptionSpec &option : spec.options) parts << u'[' + optionTerm(option) + u']';
    return parts.join(u' ') + u'\n';
}

QString optionItems(const QList<OptionSpec> &options) {
    QString text;
    for (const OptionSpec &option : options) text += u".TP\n"_s + optionTerm(option) + u'\n' + line(option.description);
    return text;
}

QString factItems(const QList<Fact> &facts) {
    QString text;
    for (const Fact &fact : facts) text += u".TP\n"_s + bold(fact.name) + u'\n' + line(fact.description);
    return text;
}

QString commandSection(const CommandSpec &command) {
    QString text = u".SS "_s + command.name + u'\n';
    if (command.actions.isEmpty()) {
        text += synopsis(command, nullptr) + u".PP\n"_s + paragraphs(command.description) + optionItems(command.options);
        return text;
    }
    text += paragraphs(command.description);
    for (const CommandSpec &action : command.actions) {
        text += u".TP\n"_s + synopsis(command, &action) + paragraphs(action.description);
        if (!action.options.isEmpty()) text += u".RS\n"_s + optionItems(action.options) + u".RE\n"_s;
    }
    return text;
}

}  // namespace

QString manPage(const QString &version, const QString &date) {
    const QString program = commandTable::programName();
    QString page = u".\\\" Written from the command table in host/cli; do not edit.\n"_s;
    page += u".TH "_s + program.toUpper() + u" 1 \""_s + date + u"\" \"Quillory "_s + version
            + u"\" \"User Commands\"\n"_s;
    page += u".nh\n.ad l\n"_s;  // ids and paths are never broken, nor spaced out
    page += u".SH NAME\n"_s + program + u" \\- "_s + roff(commandTable::summary()) + u'\n';
    page += u".SH SYNOPSIS\n"_s + bold(program) + u"\n.br\n"_s + bold(program) + u' ' + italic(u"COMMAND"_s) + u" ["_s
            + italic(u"ARGUMENTS"_s) + u"]\n"_s;
    page += u".SH DESCRIPTION\n"_s + paragraphs(commandTable::description());
    page += u".SH COMMANDS\n"_s;
    for (const CommandSpec &command : commandTable::commands()) page += commandSection(command);
    page += u".SH OPTIONS\n"_s + u"Every command also takes "_s + optionTerm(commandTable::helpOption())
            + u", which shows its help.\n"_s + optionItems(commandTable::programOptions());
    page += u".SH ENVIRONMENT\n"_s + factItems(commandTable::environment());
    page += u".SH FILES\n"_s + factItems(commandTable::files());
    page += u".SH EXIT STATUS\n"_s + factItems(commandTable::exitStatuses());
    return page;
}

}  // namespace quillory::host
