/*
 * Generates the bash and zsh completion scripts as text from the command table, the model catalog
 * and the built-in styles. Both scripts have a _quillory_values function that completes a value by
 * its kind, and a _quillory function that picks the command from the words typed. In bash each
 * command's case only fills a few shell variables, which one common tail then reads; in zsh each
 * command gets a function of its own built on _arguments. Candidates are written into the script
 * as it is generated, so a script knows the models and styles of that moment.
 */
#include "ShellCompletion.h"

#include "cli/CommandTable.h"
#include "cli/OfferedModels.h"
#include "models/LocalModelCatalog.h"
#include "styles/CleanupPrompts.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace quillory::host::shellCompletion {

namespace {

// The description appears in zsh's menu only; bash completes from bare words.
struct Candidate {
    QString word;
    QString description;
};

// The kinds that get a case in _quillory_values, in both shells. A kind missing here would
// complete to nothing. The loops skip `file`, whose case is written by hand because the shell
// finds the files.
constexpr ValueCompletion kValueKinds[] = {
    ValueCompletion::file,           ValueCompletion::modelId, ValueCompletion::transcriptionModelId,
    ValueCompletion::cleanupModelId, ValueCompletion::styleId, ValueCompletion::command,
};

// These names tie the two halves of a script together: callers pass them to _quillory_values,
// which has them as case labels. In bash `none` also stands in the arguments list, where it keeps
// its position but matches no case.
QString kindName(ValueCompletion kind) {
    switch (kind) {
    case ValueCompletion::none: return u"none"_s;
    case ValueCompletion::file: return u"file"_s;
    case ValueCompletion::modelId: return u"model"_s;
    case ValueCompletion::transcriptionModelId: return u"transcription-model"_s;
    case ValueCompletion::cleanupModelId: return u"cleanup-model"_s;
    case ValueCompletion::styleId: return u"style"_s;
    case ValueCompletion::command: return u"command"_s;
    }
    return {};
}

// The heading zsh shows above the candidates. The default serves `file` alone in practice, since
// zshAction returns before asking for the label of `none`.
QString kindLabel(ValueCompletion kind) {
    switch (kind) {
    case ValueCompletion::modelId:
    case ValueCompletion::transcriptionModelId: return u"model id"_s;
    case ValueCompletion::cleanupModelId: return u"cleanup model id"_s;
    case ValueCompletion::styleId: return u"cleanup style"_s;
    case ValueCompletion::command: return u"command"_s;
    default: return u"file"_s;
    }
}

QList<Candidate> candidates(ValueCompletion kind) {
    QList<Candidate> found;
    // Appends the catalog models that pass the predicate `keep`, in catalog order.
    const auto models = [&found](auto keep) {
        for (const LocalModelDescriptor &model : localModelCatalog()) {
            if (keep(model)) found.push_back({model.modelId, model.displayName});
        }
    };
    switch (kind) {
    // Wider than the next two kinds: it takes whatever the command line offers, whether for
    // transcription or cleanup.
    case ValueCompletion::modelId: models(isOfferedModel); break;
    case ValueCompletion::transcriptionModelId:
        models([](const LocalModelDescriptor &model) { return model.purpose == ModelPurpose::transcription; });
        break;
    case ValueCompletion::cleanupModelId:
        models([](const LocalModelDescriptor &model) { return model.purpose == ModelPurpose::cleanup; });
        break;
    case ValueCompletion::styleId:
        for (const CleanupStyle &style : builtInCleanupStyles()) found.push_back({style.id, style.name});
        break;
    case ValueCompletion::command:
        for (const CommandSpec &command : commandTable::commands()) found.push_back({command.name, command.summary});
        break;
    case ValueCompletion::none:
    case ValueCompletion::file: break;
    }
    return found;
}

QStringList words(const QList<Candidate> &list) {
    QStringList result;
    for (const Candidate &candidate : list) result << candidate.word;
    return result;
}

QStringList names(const QList<CommandSpec> &specs) {
    QStringList result;
    for (const CommandSpec &spec : specs) result << spec.name;
    return result;
}

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
QString singleQuoted(const QString &text) { return u'\'' + QString(text).replace(u"'"_s, u"'\\''"_s) + u'\''; }

// The short form comes first when there is one: -h and --help.
QStringList optionWords(const OptionSpec &option) {
    QStringList result;
    if (!option.shortName.isEmpty()) result << u'-' + option.shortName;
    return result << u"--"_s + option.name;
}

// ---- bash

// Completes the current word to one of `words`, or to one of `options` once it starts with a dash.
QString bashWords(const QStringList &words, const QStringList &options) {
    // compgen -W splits its list at whitespace, so a word or option must not contain a space.
    return u"if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W "_s + singleQuoted(options.join(u' '))
           + u" -- \"$cur\")); else COMPREPLY=($(compgen -W "_s + singleQuoted(words.join(u' '))
           + u" -- \"$cur\")); fi"_s;
}

QString bashValues() {
    // The script's `cur` is a local of _quillory, visible in this function through bash's dynamic
    // scoping.
    QString text = u"_quillory_values() {\n    case $1 in\n"_s;
    // The filenames option makes bash treat the results as paths, with a slash after directories.
    // Its error output is dropped because completion works without it.
    text += u"        file) COMPREPLY=($(compgen -f -- \"$cur\")); compopt -o filenames 2>/dev/null ;;\n"_s;
    for (const ValueCompletion kind : kValueKinds) {
        if (kind == ValueCompletion::file) continue;
        text += u"        "_s + kindName(kind) + u") COMPREPLY=($(compgen -W "_s
                + singleQuoted(words(candidates(kind)).join(u' ')) + u" -- \"$cur\")) ;;\n"_s;
    }
    return text + u"    esac\n}\n"_s;
}

// What the words from `start` on may be: the options (and what their values
// complete to) and the arguments.
QString bashContext(const CommandSpec &spec, int start, const QString &indent) {
    QStringList options;
    QStringList valued;
    QString valueCases;
    // Help is added here, so that it is offered for each command and action without standing in
    // their option lists.
    for (const OptionSpec &option : spec.options + QList{commandTable::helpOption()}) {
        options << optionWords(option);
        // An option with neither a value name nor choices is a plain flag: it is offered, but the
        // word after it is not its value.
        if (option.valueName.isEmpty() && option.choices.isEmpty()) continue;
        valued << optionWords(option);
        // Returning with COMPREPLY still empty suggests nothing for a free value, where going on
        // would wrongly offer arguments or options.
        QString completion = u"return"_s;
        if (!option.choices.isEmpty()) {
            completion = u"COMPREPLY=($(compgen -W "_s + singleQuoted(option.choices.join(u' ')) + u" -- \"$cur\")); return"_s;
        } else if (option.completion != ValueCompletion::none) {
            completion = u"_quillory_values "_s + kindName(option.completion) + u"; return"_s;
        }
        // For a file option with the names -o and --out the case reads: -o|--out) _quillory_values
        // file; return ;;
        valueCases += indent + u"    "_s + optionWords(option).join(u'|') + u") "_s + completion + u" ;;\n"_s;
    }
    QStringList arguments;
    for (const ArgumentSpec &argument : spec.arguments) arguments << kindName(argument.completion);
    QString text = indent + u"start="_s + QString::number(start) + u'\n';
    text += indent + u"options="_s + singleQuoted(options.join(u' ')) + u'\n';
    // The spaces at both ends let the tail look for whole words: " --model " is not found inside "
    // --model-file ".
    text += indent + u"valued="_s + singleQuoted(u' ' + valued.join(u' ') + u' ') + u'\n';
    text += indent + u"arguments=("_s + arguments.join(u' ') + u")\n"_s;
    if (!valueCases.isEmpty()) text += indent + u"case $prev in\n"_s + valueCases + indent + u"esac\n"_s;
    return text;
}

QString bashCommand(const CommandSpec &command) {
    QString text = u"        "_s + command.name + u")\n"_s;
    // Word 0 is the program and word 1 the command, so arguments start at 2. With actions, word 2
    // is the action and they start at 3.
    if (command.actions.isEmpty()) return text + bashContext(command, 2, u"            "_s) + u"            ;;\n"_s;
    // While word 2 is being typed, only action names and help fit, and the script returns before
    // the case on the action.
    text += u"            if ((COMP_CWORD == 2)); then\n                "_s
            + bashWords(names(command.actions), optionWords(commandTable::helpOption()))
            + u"\n                return\n"
              u"            fi\n"
            u"            case ${COMP_WORDS[2]} in\n"_s;
    for (const CommandSpec &action : command.actions) {
        text += u"                "_s + action.name + u")\n"_s + bashContext(action, 3, u"                    "_s)
                + u"                    ;;\n"_s;
    }
    // After an unknown action nothing is suggested.
    return text + u"                *) return ;;\n            esac\n            ;;\n"_s;
}

// ---- zsh

// A description cut to its first clause, for the shell's menu.
QString brief(const QString &description) {
    QString text = description;
    // "Write to FILE (default: none)" becomes "Write to FILE". A mark at position 0 does not cut,
    // as that would leave nothing.
    const qsizetype end = text.indexOf(QRegularExpression(u"[:;(.]"_s));
    if (end > 0) text.truncate(end);
    return text.trimmed();
}

QString zshBracketed(const QString &text) {
    QString escaped = text;
    // In an _arguments specification an unescaped bracket would end the description early.
    // Backslashes are doubled first, or those added for the brackets would be doubled too.
    escaped.replace(u'\\', u"\\\\"_s).replace(u'[', u"\\["_s).replace(u']', u"\\]"_s);
    return u'[' + escaped + u']';
}

QString zshCandidates(const QList<Candidate> &list) {
    QStringList entries;
    for (const Candidate &candidate : list) {
        // _describe splits an entry at its first unescaped colon, so colons in the word are
        // escaped: a:b becomes a\:b. Those in the description may stay.
        entries << singleQuoted(QString(candidate.word).replace(u':', u"\\:"_s) + u':' + candidate.description);
    }
    return entries.join(u' ');
}

QString zshValues() {
    // The script's $1 is the kind and $2 the heading. Files return at once because _files adds its
    // own matches; the other kinds fill `candidates` for the _describe at the end.
    QString text = u"_quillory_values() {\n  local -a candidates\n  case $1 in\n    (file) _files; return ;;\n"_s;
    for (const ValueCompletion kind : kValueKinds) {
        if (kind == ValueCompletion::file) continue;
        text += u"    ("_s + kindName(kind) + u") candidates=("_s + zshCandidates(candidates(kind)) + u") ;;\n"_s;
    }
    text += u"    (*) return 1 ;;\n  esac\n  _describe -t values \"$2\" candidates\n}\n"_s;
    return text;
}

// Braced, so that _arguments runs it as written, without its compadd options.
QString zshAction(ValueCompletion kind) {
    // To _arguments a single space means that a value is expected but has no matches to offer.
    if (kind == ValueCompletion::none) return u" "_s;
    // A model id gives {_quillory_values model 'model id'}. The caller quotes the whole
    // specification again, so these inner quotes must pass through singleQuoted there.
    return u"{_quillory_values "_s + kindName(kind) + u' ' + singleQuoted(kindLabel(kind)) + u'}';
}

QString zshHelpSpec() {
    // The (- *) part rules out other options and arguments once help is typed. The braces stand
    // outside the quotes, so zsh expands them into one specification for -h and one for --help.
    return u"'(- *)'{-h,--help}'"_s + zshBracketed(commandTable::helpOption().description) + u'\'';
}

// The _arguments specifications of a command without actions, or of an action.
QStringList zshSpecs(const CommandSpec &spec) {
    QStringList specs{zshHelpSpec()};
    for (const OptionSpec &option : spec.options) {
        QString item = u"--"_s + option.name;
        const bool takesValue = !option.valueName.isEmpty() || !option.choices.isEmpty();
        // With the equals sign zsh accepts the value both as --name=value and as the next word.
        if (takesValue) item += u'=';
        item += zshBracketed(brief(option.description));
        if (!option.choices.isEmpty()) {
            // An option `language` with the choices en and zh ends in :language:(en zh).
            item += u':' + option.name + u":("_s + option.choices.join(u' ') + u')';
        } else if (takesValue) {
            item += u':' + option.valueName.toLower() + u':' + zshAction(option.completion);
        }
        specs << singleQuoted(item);
    }
    // _arguments counts positions from 1, and a double colon marks an optional argument: 1:file:
    // is required, 2::file: is not.
    int position = 1;
    for (const ArgumentSpec &argument : spec.arguments) {
        const QString number = QString::number(position++);
        specs << singleQuoted(number + (argument.optional ? u"::"_s : u":"_s) + argument.name.toLower() + u':'
                              + zshAction(argument.completion));
    }
    return specs;
}

QString zshArguments(const QStringList &specs, const QString &indent) {
    // -s allows single-letter options to be joined, and -S stops completing options after a lone
    // --. Each specification but the last needs the backslash, or the shell command would end
    // there.
    return u"_arguments -s -S \\\n"_s + indent + u"  "_s + specs.join(u" \\\n"_s + indent + u"  "_s);
}

QString zshCommand(const CommandSpec &command) {
    QString text = u"_quillory_"_s + command.name + u"() {\n"_s;
    if (command.actions.isEmpty()) return text + u"  "_s + zshArguments(zshSpecs(command), u"  "_s) + u"\n}\n"_s;
    QList<Candidate> actions;
    for (const CommandSpec &action : command.actions) actions.push_back({action.name, action.summary});
    // The first _arguments call completes the action or hands over to the `argument` state. The
    // two colons in '*:: cut the words down to those from the action on, so $words[1] is the
    // action, and the nested call counts its arguments after it. `ret` starts at 1 and turns 0
    // once something has matched.
    text += u"  local curcontext=$curcontext state state_descr line ret=1\n"_s
            u"  typeset -A opt_args\n"_s
            u"  _arguments -C \\\n    "_s
            + zshHelpSpec()
            + u" \\\n    ': :->action' \\\n    '*:: :->argument' && ret=0\n"_s
              u"  case $state in\n"_s
              u"    (action)\n"_s
              u"      local -a actions=("_s
            + zshCandidates(actions)
            + u")\n      _describe -t actions action actions && ret=0 ;;\n"_s
              u"    (argument)\n"_s
              u"      curcontext=${curcontext%:*:*}:quillory-"_s
            + command.name
            + u"-$words[1]:\n      case $words[1] in\n"_s;
    for (const CommandSpec &action : command.actions) {
        text += u"        ("_s + action.name + u")\n          "_s + zshArguments(zshSpecs(action), u"          "_s)
                + u" && ret=0 ;;\n"_s;
    }
    return text + u"      esac ;;\n  esac\n  return ret\n}\n"_s;
}

}  // namespace

QString bash() {
    QString text = u"# Tab completion of quillory for bash, written from the command table in host/cli.\n\n"_s;
    text += bashValues();
    const QStringList programOptions = optionWords(commandTable::helpOption()) + optionWords(commandTable::versionOption());
    // The first word after the program is a command or a program option, and is settled before the
    // variables for the later words are declared.
    text += u"\n_quillory() {\n"_s
            u"    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"_s
            u"    COMPREPLY=()\n"_s
            u"    if ((COMP_CWORD == 1)); then\n"_s
            u"        "_s
            + bashWords(names(commandTable::commands()), programOptions)
            + u"\n        return\n"_s
              u"    fi\n"_s
              u"    local start options valued arguments\n"_s
              u"    case ${COMP_WORDS[1]} in\n"_s;
    // Each case returns early or leaves start, options, valued and arguments set for the tail
    // below.
    for (const CommandSpec &command : commandTable::commands()) text += bashCommand(command);
    // For `quillory transcribe --model X fi`, start is 2 and the cursor is on word 4. Word 2 takes
    // a value, so word 3 is skipped with it, n stays 0 and the first argument's kind is completed.
    // Without that skip X would count as the sound file.
    text += u"        *) return ;;\n"_s
            u"    esac\n"_s
            u"    if [[ $cur == -* ]]; then\n"_s
            u"        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"_s
            u"        return\n"_s
            u"    fi\n"_s
            u"    # The argument being typed: the words before it, less the options and their values;\n"_s
            u"    # after the last one, the options.\n"_s
            u"    local i n=0\n"_s
            u"    for ((i = start; i < COMP_CWORD; i++)); do\n"_s
            u"        if [[ ${COMP_WORDS[i]} == -* ]]; then\n"_s
            u"            if [[ $valued == *\" ${COMP_WORDS[i]} \"* ]]; then i=$((i + 1)); fi\n"_s
            u"        else\n"_s
            u"            n=$((n + 1))\n"_s
            u"        fi\n"_s
            u"    done\n"_s
            u"    if ((n < ${#arguments[@]})); then\n"_s
            u"        _quillory_values \"${arguments[n]}\"\n"_s
            u"    else\n"_s
            u"        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"_s
            u"    fi\n"_s
            u"}\n\n"_s
            u"complete -F _quillory quillory\n"_s;
    return text;
}

QString zsh() {
    QString text = u"#compdef quillory\n"_s
                   u"# Tab completion of quillory for zsh, written from the command table in host/cli.\n\n"_s;
    text += zshValues();
    // The command functions are written before _quillory, which calls them by name.
    for (const CommandSpec &command : commandTable::commands()) text += u'\n' + zshCommand(command);
    QStringList programSpecs;
    for (const OptionSpec &option : commandTable::programOptions()) {
        programSpecs << u"'(- *)'{"_s + optionWords(option).join(u',') + u"}'"_s + zshBracketed(option.description)
                            + u'\'';
    }
    text += u"\n_quillory() {\n"_s
            u"  local curcontext=$curcontext state state_descr line ret=1\n"_s
            u"  typeset -A opt_args\n"_s
            u"  _arguments -C \\\n    "_s
            + programSpecs.join(u" \\\n    "_s)
            + u" \\\n    ': :->command' \\\n    '*:: :->argument' && ret=0\n"_s
              u"  case $state in\n"_s
              u"    (command) _quillory_values command command && ret=0 ;;\n"_s
              u"    (argument)\n"_s
              u"      curcontext=${curcontext%:*:*}:quillory-$words[1]:\n"_s
              u"      case $words[1] in\n"_s;
    for (const CommandSpec &command : commandTable::commands()) {
        // The words already begin at the command when its function runs, so that function can
        // count from there.
        text += u"        ("_s + command.name + u") _quillory_"_s + command.name + u" && ret=0 ;;\n"_s;
    }
    // zsh loads the file as the body of _quillory on first use. The closing call makes that first
    // Tab complete too, instead of only defining the functions.
    text += u"      esac ;;\n  esac\n  return ret\n}\n\n_quillory \"$@\"\n"_s;
    return text;
}

}  // namespace quillory::host::shellCompletion
