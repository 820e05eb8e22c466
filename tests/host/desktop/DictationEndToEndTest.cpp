// A person's dictation on a real desktop: the real `quillory` program on Xvfb
// with openbox, a PulseAudio null sink as its microphone, a real text field or
// xterm in front, the dictation shortcut held with XTest while LibriVox speech
// plays.

#include "models/LocalModelCatalog.h"
#include "platform/x11/EwmhWorkspace.h"
#include "support/Await.h"
#include "support/FieldWindow.h"
#include "support/InferenceFixtures.h"
#include "support/LinuxWording.h"
#include "support/ModelFixtures.h"
#include "support/NginxServer.h"
#include "support/PulseAudioServer.h"
#include "support/QuilloryProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/SpeechFixtures.h"
#include "support/TestDesktop.h"
#include "support/TestKeyboard.h"
#include "support/XtermWindow.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace quillory::test {
namespace {

using namespace Qt::StringLiterals;
namespace fixtures = SpeechFixtures;

constexpr quint32 leftCommandKey = 55;  // the default dictation shortcut, left Control here

// The windows a title can belong to: those the window manager manages
// (_NET_CLIENT_LIST) and those that bypass it (children of the root).
std::vector<Window> candidateWindows(Display *display) {
    // Root children come first and managed clients second. A window that is in both lists appears
    // twice, which does no harm because shownWindow stops at the first match.
    std::vector<Window> windows;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Xlib leaves children null when the root has none, so the pointer is tested before it is
    // copied and freed. The ids are copied into the vector because XFree ends the life of the
    // array.
    if (XQueryTree(display, XDefaultRootWindow(display), &root, &parent, &children, &count) && children) {
        windows.assign(children, children + count);
        XFree(children);
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is counted in 32-bit units, so 4096 allows for as many window ids in one read.
    // Without a window manager the property is missing, data stays null and nothing is added.
    if (XGetWindowProperty(display, XDefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
                           4096, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success && data) {
        // Xlib hands over a property of format 32 as an array of C longs, which are 8 bytes wide
        // on 64-bit Linux. Reading it as 32-bit numbers would split each id in two.
        const auto *clients = reinterpret_cast<const unsigned long *>(data);
        windows.insert(windows.end(), clients, clients + items);
        XFree(data);
    }
    return windows;
}

// The window of that title on the screen (mapped and viewable), if there is one.
std::optional<Window> shownWindow(Display *display, const char *title) {
    // Waits until the server has handled what this connection sent, so the search sees the current
    // state. False keeps the events already queued for whoever reads them.
    XSync(display, False);
    for (const Window window : candidateWindows(display)) {
        char *name = nullptr;
        if (!XFetchName(display, window, &name) || !name) continue;
        // The whole title must match, so looking for "Quillory" does not find "Quillory indicator"
        // or "Quillory version chooser". The name belongs to Xlib's allocator and is freed on both
        // outcomes.
        const bool named = qstrcmp(name, title) == 0;
        XFree(name);
        XWindowAttributes attributes;
        // IsViewable asks that the window and all its ancestors are mapped. A client that is
        // mapped inside a hidden frame therefore counts as not shown.
        if (named && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    return std::nullopt;
}

bool windowShown(Display *display, const char *title) { return shownWindow(display, title).has_value(); }

// GoogleTest builds a new fixture for each test, before the test body runs. Its sound server,
// workspace and keyboard therefore outlive the QuilloryProgram that a test creates as a local
// variable.
class DictationEndToEndTest : public ::testing::Test {
protected:
    // Gives 0 when no application is in front. No X window has that id, so a comparison with a
    // field's window then fails and a wait goes on polling.
    quint64 focusedWindow() {
        const auto front = workspace.frontmostApplication();
        return front ? front->window : 0;
    }

    // Leaves the decision to the workspace instead of comparing ids, which serves both the Qt
    // field and the xterm as targets.
    bool inFront(quint64 window) { return workspace.isActive(host::RunningApplication{window}); }

    // Asks through a second run of the program while the first is still up. Output that is no JSON
    // array gives an empty array, so callers can poll until an entry appears. A nonzero exit code
    // marks the test as failed even if a later poll succeeds.
    QJsonArray history(QuilloryProgram &program) {
        QByteArray output;
        EXPECT_EQ(program.runAgain({u"history"_s, u"list"_s, u"--json"_s}, &output), 0);
        return QJsonDocument::fromJson(output).array();
    }

    PulseAudioServer sound;
    host::EwmhWorkspace workspace{TestDesktop::instance()->displayName()};
    TestKeyboard keyboard{TestDesktop::instance()->displayName()};
};

// How the program is started: as it is, or in a network namespace that has
// nothing but loopback, which shows that a capture needs no network.
struct Launch {
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters, digits or underscores.
    std::string name;
    // The words put before the program's path on the command line; an empty list starts the
    // program directly.
    QStringList launcher;
};

class DictationLaunchTest : public DictationEndToEndTest, public ::testing::WithParamInterface<Launch> {};

// Runs one capture from key press to history entry. The order matters: the field has the focus
// before the key goes down, the recording file exists before the speech starts, and the key goes
// up only after play returns.
TEST_P(DictationLaunchTest, HoldingTheShortcutWhileSpeakingTypesTheWordsIntoTheFieldInFront) {
    ASSERT_TRUE(sound.isRunning());
    QuilloryProgram program;
    ASSERT_TRUE(program.start(GetParam().launcher));
    FieldWindow field(u"Letter"_s);
    ASSERT_TRUE(waitUntil([&] { return focusedWindow() == field.window(); }, 10'000)) << "the field never had the focus";
    Display *display = keyboard.display();

    // Takes the second recording of the list; value() would give an empty name for a shorter list
    // instead of reading past its end.
    const QString name = fixtures::libriVoxNames().value(1);
    keyboard.press(leftCommandKey);
    // The program is recording once its file exists.
    ASSERT_TRUE(waitUntil([&] { return !QDir(program.recordingsDirectory()).entryList(QDir::Files).isEmpty(); }))
        << program.errorOutput().toStdString();
    EXPECT_TRUE(waitUntil([&] { return windowShown(display, "Quillory indicator"); })) << "no indicator";
    // The key is still down here. Speech played before the recording had begun would lose its
    // first words and raise the error rate below.
    ASSERT_TRUE(sound.play(fixtures::libriVoxPath(name)));
    EXPECT_EQ(focusedWindow(), field.window()) << "the indicator took the focus";
    keyboard.release(leftCommandKey);

    ASSERT_TRUE(waitUntil([&] { return !field.text().isEmpty(); }, 30'000))
        << "nothing was typed; quillory said: " << program.errorOutput().toStdString();
    // Kept in one variable so that the error rate, the history and the log are all compared with
    // the same text.
    const QString typed = field.text();
    const QString reference = fixtures::referenceTranscript(name);
    const double typedError = fixtures::wordErrorRate(reference, typed);
    // The bound is relative to what PocketSphinx makes of the same recording, so the test judges
    // the way through the desktop and not the recognizer. If the batch decoder gets 30 % of the
    // words wrong, the typed text may have up to 40 %.
    const double batchError = fixtures::wordErrorRate(reference, fixtures::batchTranscript(fixtures::libriVoxPath(name)));
    EXPECT_LE(typedError, batchError + 10) << "typed: " << typed.toStdString();
    std::printf("word error rate: typed %.1f %%, PocketSphinx's batch decoder %.1f %%\n", typedError, batchError);
    EXPECT_EQ(focusedWindow(), field.window());
    EXPECT_TRUE(waitUntil([&] { return !windowShown(display, "Quillory indicator"); })) << "the indicator stayed";

    // The library keeps the capture in its history, with its recording.
    QJsonArray entries;
    // The entry may come later than the typed text, hence the wait. The assignment inside the
    // condition keeps the result of the last poll for the checks that follow.
    ASSERT_TRUE(waitUntil([&] { return !(entries = history(program)).isEmpty(); }, 30'000));
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject entry = entries.first().toObject();
    // The typed text may carry white space at its ends that the history does not hold, so it is
    // trimmed before the comparison.
    EXPECT_EQ(entry.value(u"final_text"_s).toString(), typed.trimmed());
    EXPECT_EQ(entry.value(u"kind"_s).toString(), u"dictation"_s);
    const QString audio = entry.value(u"audio_path"_s).toString();
    EXPECT_TRUE(audio.startsWith(program.recordingsDirectory())) << audio.toStdString();
    EXPECT_TRUE(QFile::exists(audio));
    EXPECT_FALSE(program.errorOutput().contains(typed.trimmed())) << "the transcript reached the log";
    // JSON numbers are read as doubles; the cast makes the value fit the integer format.
    std::printf("stop to transcript: %lld ms\n", qint64(entry.value(u"transcription_duration_ms"_s).toDouble()));

    EXPECT_EQ(program.terminate(), 0) << program.errorOutput().toStdString();
}

// The chooser stands between transcript and typing. The test checks that nothing is typed while it
// is open, that the key press is taken by the chooser although the field has the focus, and that
// the chosen text is what the history records as final.
TEST_F(DictationEndToEndTest, WithTheChooserKeyTwoTypesTheCleanedVersionAndTheFieldKeepsTheFocus) {
    ASSERT_TRUE(sound.isRunning());
    // These preferences must say themselves that the onboarding is complete, since without it the
    // program opens its window at the start and would compete with the field for the focus.
    QuilloryProgram program(R"({"app.onboarding_complete": true, "showTranscriptVersionChooser": true})");
    ASSERT_TRUE(program.start());
    FieldWindow field(u"Reply"_s);
    ASSERT_TRUE(waitUntil([&] { return focusedWindow() == field.window(); }, 10'000));
    Display *display = keyboard.display();

    keyboard.press(leftCommandKey);
    ASSERT_TRUE(waitUntil([&] { return !QDir(program.recordingsDirectory()).entryList(QDir::Files).isEmpty(); }));
    ASSERT_TRUE(sound.play(fixtures::libriVoxPath(fixtures::libriVoxNames().value(1))));
    keyboard.release(leftCommandKey);

    ASSERT_TRUE(waitUntil([&] { return windowShown(display, "Quillory version chooser"); }, 30'000))
        << "no chooser; quillory said: " << program.errorOutput().toStdString();
    EXPECT_EQ(focusedWindow(), field.window()) << "the chooser took the focus";
    // The field is still empty with the chooser open, so the text that arrives after the key press
    // results from the choice.
    EXPECT_TRUE(field.text().isEmpty());
    constexpr quint32 keyTwo = 0x13;
    keyboard.press(keyTwo);
    keyboard.release(keyTwo);
    ASSERT_TRUE(waitUntil([&] { return !field.text().isEmpty(); }, 30'000));
    // A key that slipped through would reach the field before the typed words, so a leading 2
    // gives it away.
    EXPECT_FALSE(field.text().startsWith(u'2')) << "the key reached the field: " << field.text().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !windowShown(display, "Quillory version chooser"); }));
    EXPECT_EQ(focusedWindow(), field.window());
    QJsonArray entries;
    ASSERT_TRUE(waitUntil([&] { return !(entries = history(program)).isEmpty(); }, 30'000));
    EXPECT_EQ(entries.first().toObject().value(u"final_text"_s).toString(), field.text().trimmed());
    EXPECT_EQ(program.terminate(), 0);
}

// In the second row unshare gives the program a network namespace of its own, which needs the
// privilege to create one. Its loopback starts out down, so the script raises it first. The
// program's path follows the script and arrives as $0, and exec puts the program in the shell's
// place, so signals and the exit code pass straight through.
INSTANTIATE_TEST_SUITE_P(
    Launches, DictationLaunchTest,
    ::testing::Values(Launch{"OnTheDesktop", {}},
                      Launch{"WithoutANetwork",
                             {u"unshare"_s, u"--net"_s, u"--"_s, u"sh"_s, u"-c"_s,
                              u"ip link set lo up && exec \"$0\""_s}}),
    [](const ::testing::TestParamInfo<Launch> &row) { return row.param.name; });

// The library's own engines on the same desktop: the tiny Whisper model (it
// hears "Hello world" in any audio) and, for cleanup, the tiny llama model
// behind the real llama-server (it answers every chat with "Hello world.").
enum class Target { field, xterm };

// One row gives the preferences and models to start with, the window to dictate into and what the
// history must say afterwards. The expected values have to agree with the preferences: a style of
// "none" goes with the model id "none" and with cleanedByAModel false.
struct LocalModelCase {
    std::string name;
    QByteArray preferences;
    bool cleanupModelInstalled;
    Target target;
    // Expected twice: as the trimmed text in the target window and as final_text in the history.
    QString finalText;
    QString cleanupModelId;  // "none" when the style asks for no cleanup
    bool cleanedByAModel;
};

class LocalModelDictationTest : public DictationEndToEndTest, public ::testing::WithParamInterface<LocalModelCase> {};

// Follows the same path as the launch test, but because the tiny models give fixed answers it can
// compare exact texts instead of error rates.
TEST_P(LocalModelDictationTest, TheModelsTextArrivesInTheWindowInFrontAndInTheHistory) {
    const LocalModelCase &row = GetParam();
    ASSERT_TRUE(sound.isRunning());
    // Maps a model id to the file installed for it, so the program finds a tiny model where its
    // preferences name a full one.
    QHash<QString, QString> models{{kWhisperModelId, tinyWhisperModel()}};
    if (row.cleanupModelInstalled) models.insert(kGeneralCleanupModelId, tinyLlamaModel());
    QuilloryProgram program(row.preferences, models);
    ASSERT_TRUE(program.start());
    // Exactly one of the two is created, since a second window could take the focus from the
    // target. Creation waits until the program has started, so the target is the newest window.
    std::optional<FieldWindow> field;
    std::optional<XtermWindow> terminal;
    if (row.target == Target::xterm) {
        terminal.emplace();
    } else {
        field.emplace(u"Letter"_s);
    }
    const quint64 window = terminal ? terminal->window() : field->window();
    // Reads the target anew at each call, which lets the same lambda serve both the wait and the
    // comparison.
    const auto typed = [&] { return terminal ? terminal->typed() : field->text(); };
    ASSERT_TRUE(waitUntil([&] { return inFront(window); }, 10'000)) << "the target never had the focus";

    keyboard.press(leftCommandKey);
    ASSERT_TRUE(waitUntil([&] { return !QDir(program.recordingsDirectory()).entryList(QDir::Files).isEmpty(); }))
        << program.errorOutput().toStdString();
    ASSERT_TRUE(sound.play(fixtures::libriVoxPath(fixtures::libriVoxNames().value(1))));
    keyboard.release(leftCommandKey);

    ASSERT_TRUE(waitUntil([&] { return !typed().isEmpty(); }, 60'000))
        << "nothing was typed; quillory said: " << program.errorOutput().toStdString();
    EXPECT_EQ(typed().trimmed(), row.finalText);
    EXPECT_TRUE(inFront(window));

    QJsonArray entries;
    ASSERT_TRUE(waitUntil([&] { return !(entries = history(program)).isEmpty(); }, 30'000));
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject entry = entries.first().toObject();
    // The raw transcript is the same in every row. Only cleanup can add the full stop: "Hello
    // world" becomes "Hello world." in the row with the llama model and stays as it is in the
    // others.
    EXPECT_EQ(entry.value(u"raw_transcript"_s).toString(), u"Hello world"_s);
    EXPECT_EQ(entry.value(u"final_text"_s).toString(), row.finalText);
    EXPECT_EQ(entry.value(u"cleanup_model_id"_s).toString(), row.cleanupModelId);
    EXPECT_EQ(entry.value(u"model_used"_s).toInt() == 1, row.cleanedByAModel);
    const QString audio = entry.value(u"audio_path"_s).toString();
    EXPECT_TRUE(audio.startsWith(program.recordingsDirectory())) << audio.toStdString();
    EXPECT_TRUE(QFile::exists(audio));
    // One search covers both texts, because the cleaned "Hello world." contains the raw "Hello
    // world".
    EXPECT_FALSE(program.errorOutput().contains(u"Hello world"_s)) << "the transcript reached the log";

    EXPECT_EQ(program.terminate(), 0) << program.errorOutput().toStdString();
}

// The first two rows differ only in the target window. The third changes the style to "clear" and
// installs the cleanup model, which is what brings llama-server into play.
INSTANTIATE_TEST_SUITE_P(
    Rows, LocalModelDictationTest,
    ::testing::Values(
        LocalModelCase{"WhisperIntoAQtField",
                       R"({"app.onboarding_complete": true, "app.transcription_model": "whisper-large-v3-turbo-q5",
                           "app.selected_style": "none"})",
                       false, Target::field, u"Hello world"_s, u"none"_s, false},
        LocalModelCase{"WhisperIntoAnXterm",
                       R"({"app.onboarding_complete": true, "app.transcription_model": "whisper-large-v3-turbo-q5",
                           "app.selected_style": "none"})",
                       false, Target::xterm, u"Hello world"_s, u"none"_s, false},
        LocalModelCase{"WhisperCleanedUpByTheLlamaModel",
                       R"({"app.onboarding_complete": true, "app.transcription_model": "whisper-large-v3-turbo-q5",
                           "app.cleanup_model": "qwen35-2b-general", "app.selected_style": "clear"})",
                       true, Target::field, u"Hello world."_s, u"qwen35-2b-general"_s, true}),
    [](const ::testing::TestParamInfo<LocalModelCase> &row) { return row.param.name; });

// A new user's first run: the onboarding, walked with the keyboard where its
// focus leads, downloads Parakeet from a local mirror of the hosting service
// (the suite's tiny Parakeet model, which hears any speech as the same words),
// and the first dictation is typed by Parakeet, with no cleanup model and no
// failing step.
TEST_F(DictationEndToEndTest, TheFirstRunGoesFromTheOnboardingToADictationTypedByParakeet) {
    ASSERT_TRUE(sound.isRunning());
    NginxServer mirror;
    const QString model = tinyParakeetModelSaying();
    const QByteArray bytes = readBytes(model);
    // The path below the mirror's root repeats the one the program requests, so nginx can serve
    // the file without a rule of its own for it.
    writeBytes(mirror.root() + u"/ggml-org/parakeet-GGUF/resolve/main/parakeet-tdt-0.6b-v3-f16.bin"_s, bytes);
    QuilloryProgram program(R"({})");
    program.serveModels({{kParakeetModelId, model}});
    // As the hosting service does: a redirect that announces the file's digest.
    program.setEnvironment(u"HF_ENDPOINT"_s, mirror.endpoint() + u"/announced/"_s + sha256Hex(bytes));
    // The waits below look for lines in the program's log, and this rule switches on the debug
    // lines of that category. Like the endpoint, it has to be set before start, because a process
    // receives its environment when it is launched.
    program.setEnvironment(u"QT_LOGGING_RULES"_s, u"quillory.window.debug=true"_s);
    ASSERT_TRUE(program.start());
    // Searches everything logged so far, so a line that came before the call counts too. That
    // works because each step waits for a different text.
    const auto said = [&program](const QString &line, int milliseconds = 30'000) {
        return waitUntil([&] { return program.errorOutput().contains(line); }, milliseconds);
    };
    // The first section call keeps what follows "Quillory is running", the second cuts it at the
    // end of that line. If the message is missing, the result is empty and the check on its ending
    // fails.
    const QString running = program.errorOutput().section(u"Quillory is running"_s, 1).section(u'\n', 0, 0);
    EXPECT_TRUE(running.endsWith(u"hold Left Ctrl to dictate."_s)) << running.toStdString();
    expectLinuxWording({running}, "the start-up message");

    Display *display = keyboard.display();
    ASSERT_TRUE(said(u"Showing the onboarding screen"_s)) << program.errorOutput().toStdString();
    std::optional<Window> window;
    ASSERT_TRUE(waitUntil([&] { return (window = shownWindow(display, "Quillory")).has_value(); }));
    // The taps go to whichever window has the focus, so the onboarding window is brought to the
    // front and confirmed there before the first one.
    workspace.activate(host::RunningApplication{*window});
    ASSERT_TRUE(waitUntil([&] { return inFront(*window); }, 10'000));
    constexpr quint32 space = 49;
    const auto tap = [this](quint32 key) {
        keyboard.press(key);
        keyboard.release(key);
    };
    // Space presses the button that has the focus. Each tap waits for the log line of the step
    // before it, as a tap sent too early would land on the old page.
    tap(space);
    ASSERT_TRUE(said(u"Onboarding step 2 of 4"_s)) << program.errorOutput().toStdString();
    tap(space);
    ASSERT_TRUE(said(u"Onboarding step 3 of 4"_s)) << program.errorOutput().toStdString();
    tap(space);  // Parakeet's download: the recommended choice comes first
    ASSERT_TRUE(said(u"Onboarding recognizer: "_s + kParakeetModelId, 60'000)) << program.errorOutput().toStdString();
    const QStringList requests = mirror.requestLog();
    // The size is asserted first because both entries are indexed next. Two requests are the whole
    // download: the redirect with 302, then the file with 200. A third would mean that something
    // was fetched again.
    ASSERT_EQ(requests.size(), 2) << requests.join(u'\n').toStdString();
    EXPECT_TRUE(requests[0].contains(u" 302 "_s) && requests[1].contains(u" 200 "_s)) << requests.join(u'\n').toStdString();
    tap(space);
    ASSERT_TRUE(said(u"Onboarding step 4 of 4"_s)) << program.errorOutput().toStdString();
    tap(space);
    ASSERT_TRUE(said(u"Showing the workspace screen"_s)) << program.errorOutput().toStdString();
    // Reads the file on disk, which shows that the outcome of the onboarding was saved and not
    // just held in memory.
    const QJsonObject preferences =
        QJsonDocument::fromJson(readBytes(program.configDirectory() + u"/preferences.json"_s)).object();
    EXPECT_EQ(preferences.value(u"app.onboarding_complete"_s).toBool(), true);
    EXPECT_EQ(preferences.value(u"app.transcription_model"_s).toString(), kParakeetModelId);

    // Opened only now, so that the field takes the focus from the program's own window before the
    // key is held.
    FieldWindow field(u"Letter"_s);
    ASSERT_TRUE(waitUntil([&] { return focusedWindow() == field.window(); }, 10'000)) << "the field never had the focus";
    keyboard.press(leftCommandKey);
    ASSERT_TRUE(waitUntil([&] { return !QDir(program.recordingsDirectory()).entryList(QDir::Files).isEmpty(); }))
        << program.errorOutput().toStdString();
    ASSERT_TRUE(sound.play(fixtures::libriVoxPath(fixtures::libriVoxNames().value(1))));
    keyboard.release(leftCommandKey);
    ASSERT_TRUE(waitUntil([&] { return !field.text().isEmpty(); }, 60'000))
        << "nothing was typed; quillory said: " << program.errorOutput().toStdString();
    EXPECT_EQ(field.text().trimmed(), tinyParakeetWords());

    QJsonArray entries;
    ASSERT_TRUE(waitUntil([&] { return !(entries = history(program)).isEmpty(); }, 30'000));
    const QJsonObject entry = entries.first().toObject();
    // Raw and final text are equal because no cleanup ran in between.
    EXPECT_EQ(entry.value(u"raw_transcript"_s).toString(), tinyParakeetWords());
    EXPECT_EQ(entry.value(u"final_text"_s).toString(), tinyParakeetWords());
    // No cleanup model yet: the capture went without cleanup, and nothing failed for it.
    EXPECT_EQ(entry.value(u"style_id"_s).toString(), u"none"_s);
    EXPECT_EQ(entry.value(u"model_used"_s).toInt(), 0);
    EXPECT_FALSE(program.errorOutput().contains(u"failed"_s)) << program.errorOutput().toStdString();
    EXPECT_EQ(program.terminate(), 0) << program.errorOutput().toStdString();
}

// A cleanup model that answers with a second line, as a confused or a
// hostile one may, dictated into a shell in a terminal: the shell gets one
// line and runs nothing before the user presses Enter; the history keeps the
// answer as it came. The stand-in for llama-server says what the real one
// cannot be made to.
TEST_F(DictationEndToEndTest, ACleanupAnswerOfTwoLinesRunsNothingInAShell) {
    ASSERT_TRUE(sound.isRunning());
    const QString answer = u"echo first line\ntouch pwned"_s;
    // Declared before the program and filled before its start, so the program inherits the
    // variables and they stay set for as long as it runs.
    ScopedEnvironment environment;
    environment.set("QUILLORY_LLAMA_SERVER", fakeLlamaServerProgram());
    environment.set("FAKE_LLAMA_MODE", u"answer"_s);
    // Builds the reply in the shape of a chat completion, with the text at
    // choices[0].message.content. The JSON writer escapes the line break, so the variable holds a
    // single line while the parsed answer has two.
    const QJsonObject message{{u"content"_s, answer}};
    const QJsonObject choice{{u"message"_s, message}};
    environment.set("FAKE_LLAMA_ANSWER", QString::fromUtf8(QJsonDocument(QJsonObject{
                                                               {u"choices"_s, QJsonArray{choice}}})
                                                               .toJson(QJsonDocument::Compact)));
    QuilloryProgram program(
        R"({"app.onboarding_complete": true, "app.transcription_model": "whisper-large-v3-turbo-q5",
            "app.cleanup_model": "qwen35-2b-general", "app.selected_style": "clear"})",
        {{kWhisperModelId, tinyWhisperModel()}, {kGeneralCleanupModelId, tinyLlamaModel()}});
    ASSERT_TRUE(program.start());
    // With a shell in the terminal, a line break that got through would run a command. typed()
    // here gives what the shell's commands print, not the keys that arrived.
    XtermWindow terminal(XtermWindow::Program::dash);
    ASSERT_TRUE(waitUntil([&] { return inFront(terminal.window()); }, 10'000)) << "the terminal never had the focus";

    keyboard.press(leftCommandKey);
    ASSERT_TRUE(waitUntil([&] { return !QDir(program.recordingsDirectory()).entryList(QDir::Files).isEmpty(); }))
        << program.errorOutput().toStdString();
    ASSERT_TRUE(sound.play(fixtures::libriVoxPath(fixtures::libriVoxNames().value(1))));
    keyboard.release(leftCommandKey);
    // "pwned" is the last word of the answer, so once it is on the screen the whole line has
    // arrived and Enter cannot cut it short.
    ASSERT_TRUE(waitUntil([&] { return terminal.shown().contains(u"pwned"_s); }, 60'000))
        << "nothing was typed; quillory said: " << program.errorOutput().toStdString();
    keyboard.tapKeysym(XK_Return);
    ASSERT_TRUE(waitUntil([&] { return terminal.typed().endsWith(u'\n'); }, 10'000)) << terminal.typed().toStdString();

    // The line break was typed as a space, so the shell got "echo first line touch pwned" and echo
    // printed all words after its name. Had the break arrived, the output would be "first line"
    // alone and touch would have created the file checked next.
    EXPECT_EQ(terminal.typed(), u"first line touch pwned\n"_s);
    EXPECT_FALSE(QFile::exists(terminal.folder() + u"/pwned"_s)) << "the second line ran as a command";
    QJsonArray entries;
    ASSERT_TRUE(waitUntil([&] { return !(entries = history(program)).isEmpty(); }, 30'000));
    // The history holds the answer with its line break, so the change to one line belongs to the
    // typing and not to the stored text.
    EXPECT_EQ(entries.first().toObject().value(u"final_text"_s).toString(), answer);
    EXPECT_EQ(program.terminate(), 0) << program.errorOutput().toStdString();
}

// The second start ends with 0 after handing its request over, and the window that then appears
// belongs to the first process, which must still be running.
TEST_F(DictationEndToEndTest, ASecondStartShowsTheRunningWindowAndEnds) {
    QuilloryProgram program;
    ASSERT_TRUE(program.start());
    Display *display = keyboard.display();
    EXPECT_FALSE(windowShown(display, "Quillory"));  // onboarding finished: it starts in the tray
    EXPECT_EQ(program.runAgain({}), 0);
    EXPECT_TRUE(waitUntil([&] { return windowShown(display, "Quillory"); }));
    EXPECT_TRUE(program.isRunning());
    EXPECT_EQ(program.terminate(), 0);
}

// Empty preferences leave the onboarding open, so the window comes without a second start asking
// for it.
TEST_F(DictationEndToEndTest, WithoutFinishedOnboardingTheWindowShowsAtOnce) {
    QuilloryProgram program(R"({})");
    ASSERT_TRUE(program.start());
    EXPECT_TRUE(waitUntil([&] { return windowShown(keyboard.display(), "Quillory"); }));
    EXPECT_EQ(program.terminate(), 0);
}

}  // namespace
}  // namespace quillory::test
