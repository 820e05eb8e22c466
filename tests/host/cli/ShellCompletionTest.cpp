
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The completions the build wrote, run in the real shells: bash calls the
// function as `complete -F` would; zsh is driven on a pseudo-terminal with a
// Tab (tests/tools/complete-in-zsh). The working folder holds `speech.wav`.
struct CompletionCase {
    std::string name;
    QString line;            // what is typed before the Tab
    QStringList offered;     // what the shell offers, in any order
};

class ShellCompletionTest : public ::testing::TestWithParam<std::tuple<QString, CompletionCase>> {
protected:
    ShellCompletionTest() {
        QFile file(work.filePath(u"speech.wav"_s));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QStringList complete(const QString &shell, const QString &line) const {
        QProcess process;
        process.setWorkingDirectory(work.path());
        const QString docs = QStringLiteral(QUILLORY_CLI_DOCS_DIR);
        if (shell == u"bash") {
            QStringList words = line.split(u' ');
            const QString script =
                u"source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _quillory; "
                "printf '%s\\n' \"${COMPREPLY[@]}\""_s;
            process.start(u"bash"_s, QStringList{u"-c"_s, script, u"bash"_s, docs + u"/bash/quillory"_s} + words);
        } else {
            process.start(QStringLiteral(TEST_TOOLS_DIR) + u"/complete-in-zsh"_s, {docs + u"/zsh"_s, line});
        }
        EXPECT_TRUE(process.waitForFinished(60'000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        QStringList offered = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        offered.sort();
        return offered;
    }

    QTemporaryDir work;
};

TEST_P(ShellCompletionTest, OffersWhatTheCommandTableAllows) {
    const auto &[shell, row] = GetParam();
    QStringList expected = row.offered;
    expected.sort();
    EXPECT_EQ(complete(shell, row.line), expected) << shell.toStdString() << ": " << row.line.toStdString();
}

// The Core ML encoder has no use on Linux: it is never offered.
const QStringList kOfferedModels{u"qwen35-2b-general"_s, u"whisper-large-v3-turbo-q5"_s,
                                 u"parakeet-tdt-0.6b-v3-coreml"_s};
const QStringList kTranscribeOptions{u"-h"_s, u"--help"_s, u"--model"_s, u"--model-file"_s, u"--language"_s};

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellCompletionTest,
    ::testing::Combine(
        ::testing::Values(u"bash"_s, u"zsh"_s),
        ::testing::Values(
            CompletionCase{"Commands", u"quillory "_s,
                           {u"models"_s, u"transcribe"_s, u"clean"_s, u"history"_s, u"help"_s}},
            CompletionCase{"CommandPrefix", u"quillory h"_s, {u"history"_s, u"help"_s}},
            CompletionCase{"ProgramOptions", u"quillory --"_s, {u"--help"_s, u"--version"_s}},
            CompletionCase{"Actions", u"quillory models "_s, {u"list"_s, u"download"_s, u"remove"_s}},
            CompletionCase{"EveryModelToDownload", u"quillory models download "_s, kOfferedModels},
            CompletionCase{"ModelIdPrefix", u"quillory models remove w"_s, {u"whisper-large-v3-turbo-q5"_s}},
            CompletionCase{"SpeechModels", u"quillory transcribe --model "_s,
                           {u"whisper-large-v3-turbo-q5"_s, u"parakeet-tdt-0.6b-v3-coreml"_s}},
            CompletionCase{"CleanupModels", u"quillory clean --model "_s, {u"qwen35-2b-general"_s}},
            CompletionCase{"BuiltInStyles", u"quillory clean --style c"_s, {u"clear"_s, u"concise"_s}},
            CompletionCase{"AcceptedValues", u"quillory transcribe speech.wav --language "_s,
                           {u"en"_s, u"zh"_s, u"auto"_s}},
            CompletionCase{"AcceptedValuesOfAnAction", u"quillory history list --kind "_s,
                           {u"dictation"_s, u"note"_s}},
            CompletionCase{"OptionsOfAnAction", u"quillory history list --"_s,
                           {u"--help"_s, u"--json"_s, u"--kind"_s, u"--search"_s}},
            CompletionCase{"SoundFile", u"quillory transcribe sp"_s, {u"speech.wav"_s}},
            CompletionCase{"SoundFileAfterAnOptionAndItsValue", u"quillory transcribe --language en sp"_s,
                           {u"speech.wav"_s}},
            CompletionCase{"OptionsOnceTheArgumentsAreThere", u"quillory transcribe speech.wav "_s, kTranscribeOptions},
            CompletionCase{"NothingForFreeText", u"quillory history list --search "_s, {}},
            CompletionCase{"HelpTakesACommand", u"quillory help t"_s, {u"transcribe"_s}})),
    [](const ::testing::TestParamInfo<std::tuple<QString, CompletionCase>> &row) {
        return std::get<0>(row.param).toStdString() + "_" + std::get<1>(row.param).name;
    });

}  // namespace
