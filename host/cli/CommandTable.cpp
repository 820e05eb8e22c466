#include "CommandTable.h"

#include "cli/CleanCommand.h"
#include "cli/HelpCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/ModelsCommand.h"
#include "cli/TranscribeCommand.h"
#include "models/LocalModelCatalog.h"
#include "styles/CleanupPrompts.h"

using namespace Qt::StringLiterals;

namespace quillory::host::commandTable {

namespace {

QString builtInStyleIds() {
    QStringList ids;
    for (const CleanupStyle &style : builtInCleanupStyles()) ids << style.id;
    return ids.join(u", "_s);
}

QList<CommandSpec> makeCommands() {
    const OptionSpec printListAsJson{
        .name = option::json,
        .description = u"Print the list as JSON, every field of every row."_s,
    };
    const ArgumentSpec modelId{.name = u"ID"_s, .completion = ValueCompletion::modelId};
    const ArgumentSpec entryId{.name = u"ID"_s};

    const CommandSpec models{
        .name = u"models"_s,
        .summary = u"list, download and remove the local models"_s,
        .description =
            u"The speech and cleanup models that Quillory runs on this computer, on the same files the desktop "
            "program uses. They come from https://huggingface.co (or the mirror HF_ENDPOINT names); every file "
            "is checked against its SHA-256 before it is installed. One Quillory process at a time downloads a "
            "model."_s,
        .actions = {
            {
                .name = u"list"_s,
                .summary = u"the models with their state, size and place in the download queue"_s,
                .description = u"Lists the catalog's models: id, name, state, the bytes downloaded of the "
                               "model's size, and its place in the download queue."_s,
                .options = {printListAsJson},
            },
            {
                .name = u"download"_s,
                .summary = u"download, verify and install a model"_s,
                .description = u"Downloads a model with a progress bar, checks it and installs it. Ctrl+C "
                               "stops the download, and so does a server that stays silent for 30 s; the same "
                               "command resumes it."_s,
                .arguments = {modelId},
            },
            {
                .name = u"remove"_s,
                .summary = u"delete a model, or the part of it downloaded so far"_s,
                .description = u"Deletes an installed model, or its partial download. Removing a model that "
                               "is not installed is an error."_s,
                .arguments = {modelId},
            },
        },
        .run = &runModelsCommand,
    };

    const CommandSpec transcribe{
        .name = u"transcribe"_s,
        .summary = u"print the transcript of a sound file"_s,
        .description =
            u"Prints the transcript of any sound file libsndfile opens (WAV, FLAC, Ogg and more). A recording "
            "without sound gives an empty line."_s,
        .arguments = {{.name = u"FILE"_s, .completion = ValueCompletion::file}},
        .options = {
            {
                .name = option::model,
                .valueName = u"ID"_s,
                .description = u"The downloaded model to run: "_s + kWhisperModelId + u" (the default) or "_s
                               + kParakeetModelId + u", which finds the language itself and does not know "
                                                     "Chinese."_s,
                .completion = ValueCompletion::transcriptionModelId,
            },
            {
                .name = option::modelFile,
                .valueName = u"PATH"_s,
                .description = u"A ggml Whisper model file to run instead (not with --model)."_s,
                .completion = ValueCompletion::file,
            },
            {
                .name = option::language,
                .valueName = u"CODE"_s,
                .description = u"The language spoken: en, zh, or auto to detect it (the default)."_s,
                .choices = {u"en"_s, u"zh"_s, u"auto"_s},
                .defaultValue = u"auto"_s,
            },
        },
        .run = &runTranscribeCommand,
    };

    const CommandSpec clean{
        .name = u"clean"_s,
        .summary = u"print a text cleaned up by a local language model"_s,
        .description =
            u"Rewrites TEXT, or standard input when TEXT is - or missing, in a cleanup style and prints the "
            "result; the model's token statistics go to standard error."_s,
        .arguments = {{.name = u"TEXT"_s, .optional = true}},
        .options = {
            {
                .name = option::style,
                .valueName = u"ID"_s,
                .description = u"The cleanup style: a built-in one ("_s + builtInStyleIds()
                               + u") or one of yours; by default the one chosen in the settings."_s,
                .completion = ValueCompletion::styleId,
            },
            {
                .name = option::model,
                .valueName = u"ID"_s,
                .description = u"The downloaded cleanup model to run (by default "_s + kGeneralCleanupModelId
                               + u")."_s,
                .completion = ValueCompletion::cleanupModelId,
            },
            {
                .name = option::modelFile,
                .valueName = u"PATH"_s,
                .description = u"A GGUF model file to run instead (not with --model)."_s,
                .completion = ValueCompletion::file,
            },
        },
        .run = &runCleanCommand,
    };

    const CommandSpec history{
        .name = u"history"_s,
        .summary = u"list, show and delete the captures"_s,
        .description = u"The dictations and audio notes that the desktop program keeps, newest first."_s,
        .actions = {
            {
                .name = u"list"_s,
                .summary = u"the captures, newest first"_s,
                .description = u"Lists the captures, one a line: id, time, kind and the text's first line."_s,
                .options = {
                    {
                        .name = option::kind,
                        .valueName = u"KIND"_s,
                        .description = u"Only dictations, or only audio notes."_s,
                        .choices = {u"dictation"_s, u"note"_s},
                    },
                    {
                        .name = option::search,
                        .valueName = u"TEXT"_s,
                        .description = u"Only the captures the window's search finds for TEXT."_s,
                    },
                    printListAsJson,
                },
            },
            {
                .name = u"show"_s,
                .summary = u"one capture in full"_s,
                .description = u"Prints a capture's times, style, cleanup, recording, text and transcript."_s,
                .arguments = {entryId},
                .options = {{.name = option::json, .description = u"Print the capture as JSON, every field."_s}},
            },
            {
                .name = u"delete"_s,
                .summary = u"delete a capture and its recording"_s,
                .description = u"Deletes a capture from the history, with its recording."_s,
                .arguments = {entryId},
            },
        },
        .run = &runHistoryCommand,
    };

    const CommandSpec help{
        .name = u"help"_s,
        .summary = u"the commands, or one command's arguments and options"_s,
        .description = u"Prints the commands, or everything about one of them."_s,
        .arguments = {{.name = u"COMMAND"_s, .optional = true, .completion = ValueCompletion::command}},
        .run = &runHelpCommand,
    };

    return {models, transcribe, clean, history, help};
}

}  // namespace

QString programName() { return u"quillory"_s; }

QString summary() { return u"private, on-device dictation for Linux desktops"_s; }

QString description() {
    return u"Without a command, quillory starts the desktop program: an icon in the system tray (or its window, "
           "where the desktop has no tray). Hold the dictation shortcut (the left Ctrl key alone, unless you chose "
           "another) in any application, speak, and release: Quillory records the microphone, transcribes the "
           "speech on this computer, tidies the text with a local language model if you wish, and types it where "
           "you were. Starting quillory again shows the running program's window.\n\n"
           "The commands manage the local models, run them on sound files and text, and read the history of "
           "captures, on the same files as the desktop program. Quillory uses the network only to download models."_s;
}

const QList<CommandSpec> &commands() {
    static const QList<CommandSpec> table = makeCommands();
    return table;
}

const CommandSpec *find(const QList<CommandSpec> &specs, const QString &name) {
    for (const CommandSpec &spec : specs) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

const CommandSpec &command(const QString &name) { return *find(commands(), name); }

const OptionSpec &helpOption() {
    static const OptionSpec help{.name = u"help"_s, .shortName = u"h"_s, .description = u"Show the help."_s};
    return help;
}

const OptionSpec &versionOption() {
    static const OptionSpec version{.name = u"version"_s, .shortName = u"v"_s, .description = u"Show the version."_s};
    return version;
}

const QList<OptionSpec> &programOptions() {
    static const QList<OptionSpec> options{helpOption(), versionOption()};
    return options;
}

const QList<Fact> &environment() {
    static const QList<Fact> variables{
        {u"QUILLORY_DATA_DIR"_s,
         u"The folder of the history, the recordings and the models, in place of $XDG_DATA_HOME/Quillory "
         "(~/.local/share/Quillory)."_s},
        {u"QUILLORY_CONFIG_DIR"_s,
         u"The folder of the preferences, in place of $XDG_CONFIG_HOME/Quillory (~/.config/Quillory)."_s},
        {u"HF_ENDPOINT"_s,
         u"The scheme and host of a mirror of the model-hosting service, in place of https://huggingface.co."_s},
        {u"QUILLORY_LLAMA_SERVER"_s,
         u"The llama-server program that runs the cleanup models, in place of the one installed with Quillory."_s},
    };
    return variables;
}

const QList<Fact> &files() {
    static const QList<Fact> paths{
        {u"~/.local/share/Quillory/quillory.sqlite"_s, u"The history of captures."_s},
        {u"~/.local/share/Quillory/Recordings/"_s, u"The recordings, as 16 kHz mono WAV files."_s},
        {u"~/.local/share/Quillory/Models/"_s, u"The downloaded models, and in .downloads/ the partial downloads."_s},
        {u"~/.config/Quillory/preferences.json"_s, u"The preferences."_s},
        {u"~/.config/autostart/quillory.desktop"_s, u"Starts Quillory at login, when chosen in the tray menu."_s},
    };
    return paths;
}

const QList<Fact> &exitStatuses() {
    static const QList<Fact> statuses{
        {u"0"_s, u"Success."_s},
        {u"1"_s, u"The command failed; standard error says why."_s},
        {u"2"_s, u"The command line was not understood; standard error shows the usage."_s},
        {u"130"_s, u"A download was stopped with Ctrl+C; the same command resumes it."_s},
    };
    return statuses;
}

}  // namespace quillory::host::commandTable
