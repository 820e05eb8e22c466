/*
 * Runs the program with faulty command lines, help requests and the version option, and compares
 * its exit code and both output streams with expected text. Two tables hold the error and help
 * cases; a row becomes one parameterized test, whose fixture puts the path of its own temporary
 * folder into the arguments before the run. Error rows must match standard error whole, while help
 * rows look for fragments, a line width and a second command that prints the same. In the error
 * table, code 2 goes with a command line that is malformed, and code 1 with one that is well
 * formed but cannot be carried out.
 */
#include "host/cli/QuilloryCommand.h"
#include "support/CaseName.h"
#include "support/InferenceFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

// The real `quillory` in an empty data folder holding one sound file,
// `speech.wav`; "$DATA" in a case's texts stands for that folder.
class CommandLineFixture {
protected:
    // `data` is declared further down but is already constructed when this body runs, so its path
    // can be used here. GoogleTest builds a new fixture for each test, so no row sees files left
    // by another.
    CommandLineFixture() { writeNoiseWav(data.filePath(u"speech.wav"_s), 1.0); }

    // The list is taken by value because the loop rewrites it; the row in the table keeps its
    // "$DATA" and can still be printed or compared as written.
    CommandOutcome run(QStringList arguments) const {
        for (QString &argument : arguments) argument.replace(u"$DATA"_s, data.path());
        return runQuillory(arguments, quilloryEnvironment(data.path()));
    }
    // Expected texts get the same replacement as the arguments. With a folder /tmp/q1, "No sound
    // file at $DATA/none.wav." becomes "No sound file at /tmp/q1/none.wav.", a path that is not
    // known until the test runs.
    QString expanded(QString text) const { return text.replace(u"$DATA"_s, data.path()); }

    QTemporaryDir data;
};

// The table fills these fields by position, so a new field belongs at the end or all rows must
// change with it.
struct ErrorCase {
    std::string name;
    QStringList arguments;
    int code;
    QString errors;  // all of standard error
};

// The shared fixture is no GoogleTest class itself. That lets this suite and the help suite each
// add TestWithParam with their own row type and still have a single ::testing::Test base.
class CommandLineErrorTest : public CommandLineFixture, public ::testing::TestWithParam<ErrorCase> {};

// Every mistake says what went wrong and, where there is one, the next step;
// nothing goes to standard output.
TEST_P(CommandLineErrorTest, SaysWhatIsWrongAndWhatToDo) {
    const ErrorCase &row = GetParam();
    const CommandOutcome outcome = run(row.arguments);
    EXPECT_EQ(outcome.code, row.code) << outcome.errors.toStdString();
    // The whole stream is compared, so one additional warning on standard error fails the row as
    // surely as a wrong message.
    EXPECT_EQ(outcome.errors, expanded(row.errors));
    EXPECT_EQ(outcome.output, QString());
}

// The three usage texts are shared by several rows. A row puts its own first line in front, as in
// "Missing FILE.\n" followed by this text; a missing action prints the usage alone.
const QString kTranscribeUsage =
    u"Usage: quillory transcribe FILE [--model ID] [--model-file PATH]\n"
    "                           [--language en|zh|auto]\n"
    "`quillory help transcribe` tells more.\n"_s;
const QString kModelsUsage =
    u"Usage: quillory models list [--json]\n"
    "       quillory models download ID\n"
    "       quillory models remove ID\n"
    "`quillory help models` tells more.\n"_s;
const QString kHistoryUsage =
    u"Usage: quillory history list [--kind dictation|note] [--search TEXT] [--json]\n"
    "       quillory history show ID [--json]\n"
    "       quillory history delete ID\n"
    "`quillory help history` tells more.\n"_s;

// Some rows pin down an order of checks. With neither the sound file nor a model present, the
// message must name the sound file; with speech.wav present, the same command goes on to complain
// of the model. `--json` belongs to `history list` and `history show`, so `history delete` must
// refuse it instead of ignoring it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownCommand", {u"transcibe"_s}, 2,
                  u"Unknown command: transcibe\n`quillory help` lists the commands.\n"_s},
        ErrorCase{"HelpForAnUnknownCommand", {u"help"_s, u"nothing"_s}, 2,
                  u"Unknown command: nothing\n`quillory help` lists the commands.\n"_s},
        ErrorCase{"UnknownProgramOption", {u"--verbose"_s}, 2,
                  u"Unknown option: --verbose\n`quillory help` lists the commands and options.\n"_s},
        ErrorCase{"MissingAction", {u"models"_s}, 2, kModelsUsage},
        ErrorCase{"UnknownAction", {u"models"_s, u"frobnicate"_s}, 2, u"Unknown action: frobnicate\n"_s + kModelsUsage},
        ErrorCase{"MissingArgument", {u"transcribe"_s}, 2, u"Missing FILE.\n"_s + kTranscribeUsage},
        ErrorCase{"OneArgumentTooMany", {u"transcribe"_s, u"a.wav"_s, u"b.wav"_s}, 2,
                  u"Unexpected argument: b.wav\n"_s + kTranscribeUsage},
        ErrorCase{"ValueNotAccepted", {u"transcribe"_s, u"a.wav"_s, u"--language"_s, u"fr"_s}, 2,
                  u"--language takes en, zh or auto, not \"fr\".\n"_s + kTranscribeUsage},
        ErrorCase{"OptionOfAnotherAction", {u"history"_s, u"delete"_s, u"x"_s, u"--json"_s}, 2,
                  u"Unknown option 'json'.\n"_s + kHistoryUsage},
        ErrorCase{"KindNotAccepted", {u"history"_s, u"list"_s, u"--kind"_s, u"memo"_s}, 2,
                  u"--kind takes dictation or note, not \"memo\".\n"_s + kHistoryUsage},
        ErrorCase{"MissingSoundFileBeforeTheMissingModel", {u"transcribe"_s, u"$DATA/none.wav"_s}, 1,
                  u"Invalid argument(s): No sound file at $DATA/none.wav.\n"_s},
        ErrorCase{"AFolderIsNoSoundFile", {u"transcribe"_s, u"$DATA"_s}, 1,
                  u"Invalid argument(s): No sound file at $DATA.\n"_s},
        ErrorCase{"SpeechModelNotDownloaded", {u"transcribe"_s, u"$DATA/speech.wav"_s}, 1,
                  u"Bad state: Whisper Large-v3-Turbo Q5 is not downloaded. "
                  "Run `quillory models download whisper-large-v3-turbo-q5`.\n"_s},
        ErrorCase{"ParakeetNotDownloaded",
                  {u"transcribe"_s, u"$DATA/speech.wav"_s, u"--model"_s, u"parakeet-tdt-0.6b-v3-coreml"_s}, 1,
                  u"Bad state: Parakeet TDT 0.6B v3 is not downloaded. "
                  "Run `quillory models download parakeet-tdt-0.6b-v3-coreml`.\n"_s},
        ErrorCase{"CleanupModelNotDownloaded", {u"clean"_s, u"some words"_s}, 1,
                  u"Bad state: Qwen3.5 2B is not downloaded. Run `quillory models download qwen35-2b-general`.\n"_s},
        ErrorCase{"RemovingAModelThatIsNotInstalled", {u"models"_s, u"remove"_s, u"whisper-large-v3-turbo-q5"_s}, 1,
                  u"Bad state: Whisper Large-v3-Turbo Q5 is not installed.\n"_s},
        ErrorCase{"UnknownModel", {u"models"_s, u"download"_s, u"whisper"_s}, 1,
                  u"Invalid argument(s): no model is called \"whisper\"; see `quillory models list`.\n"_s},
        ErrorCase{"UnknownHistoryEntry", {u"history"_s, u"show"_s, u"nope"_s}, 1,
                  u"Invalid argument(s): No history entry has the id nope. `quillory history list` shows the ids.\n"_s}),
    CaseName{});

// An empty `sameAs` skips the second run, and an empty `mentions` looks for no fragment: the row
// for `-h` relies on being equal to `help` alone.
struct HelpCase {
    std::string name;
    QStringList arguments;
    QStringList sameAs;       // another way to ask for the same text
    QStringList mentions;     // lines or words the help must hold
};

class CommandLineHelpTest : public CommandLineFixture, public ::testing::TestWithParam<HelpCase> {};

TEST_P(CommandLineHelpTest, PrintsTheHelpOnStandardOutput) {
    const HelpCase &row = GetParam();
    const CommandOutcome outcome = run(row.arguments);
    EXPECT_EQ(outcome.code, 0) << outcome.errors.toStdString();
    EXPECT_EQ(outcome.errors, QString());
    for (const QString &text : row.mentions) EXPECT_TRUE(outcome.output.contains(text)) << text.toStdString();
    // Splitting leaves an empty last piece after the final newline, which passes as length 0. The
    // limit holds for the usage and the descriptions alike, so a longer option text has to be
    // wrapped by hand or by the printer.
    for (const QString &line : outcome.output.split(u'\n')) EXPECT_LE(line.size(), 80) << line.toStdString();
    if (!row.sameAs.isEmpty()) {
        EXPECT_EQ(outcome.output, run(row.sameAs).output);
    }
}

// A fragment that starts and ends with "\n" must be a complete line of the help: "\n  history show
// ID [--json]\n" fails if anything is added to that line. Asking for help on an action, as in
// `models download -h`, must give the text of the whole `models` command.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineHelpTest,
    ::testing::Values(
        HelpCase{"Overview", {u"help"_s}, {u"--help"_s},
                 {u"\n  models download ID\n      download, verify and install a model\n"_s,
                  u"\n  transcribe FILE [--model ID] [--model-file PATH] [--language en|zh|auto]\n"_s,
                  u"\n  history show ID [--json]\n"_s, u"\n  help [COMMAND]\n"_s, u"\n  -v, --version "_s}},
        HelpCase{"ShortOption", {u"-h"_s}, {u"help"_s}, {}},
        HelpCase{"OneCommand", {u"help"_s, u"transcribe"_s}, {u"transcribe"_s, u"--help"_s},
                 {u"Usage: quillory transcribe FILE [--model ID] [--model-file PATH]\n"
                  "                           [--language en|zh|auto]\n"_s, u"\n  --model-file PATH     A ggml Whisper model file"_s,
                  u"\n  --language en|zh|auto\n"_s, u"\n  -h, --help "_s}},
        HelpCase{"TheCommandOfAnAction", {u"models"_s, u"download"_s, u"-h"_s}, {u"help"_s, u"models"_s},
                 {u"       quillory models remove ID\n"_s, u"\nquillory models list [--json]\n"_s,
                  u"\n    --json              Print the list as JSON"_s}},
        HelpCase{"HelpOfHelp", {u"help"_s, u"help"_s}, {u"help"_s, u"--help"_s}, {u"Usage: quillory help [COMMAND]\n"_s}}),
    CaseName{});

// Needs no data folder, so it stands outside the fixtures. The expected version is the
// QUILLORY_VERSION macro, which has to be a string literal for QStringLiteral to accept it;
// equality also rules out any further line.
TEST(CommandLineVersionTest, PrintsTheProgramAndItsVersion) {
    for (const QString &option : {u"--version"_s, u"-v"_s}) {
        const CommandOutcome outcome = runQuillory({option}, QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.output, u"quillory "_s + QStringLiteral(QUILLORY_VERSION) + u'\n');
    }
}

}  // namespace
