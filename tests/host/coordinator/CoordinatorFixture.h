#pragma once

#include "channel/MethodChannel.h"
#include "channel/NativeProtocol.h"
#include "coordinator/HostPreferences.h"
#include "coordinator/QuilloryCoordinator.h"
#include "hotkeys/GlobalHotKeyManager.h"
#include "hotkeys/ShortcutCapture.h"
#include "insertion/TextInserter.h"
#include "permissions/Permissions.h"
#include "speech/SystemSpeechRecorder.h"
#include "support/Await.h"
#include "support/FakeHost.h"
#include "support/LinuxWording.h"
#include "support/fakes/FakeAccessibilityTrust.h"
#include "support/fakes/FakeAudioInput.h"
#include "support/fakes/FakeDesktopServices.h"
#include "support/fakes/FakeGlobalKeyboard.h"
#include "support/fakes/FakeInputSourceLanguages.h"
#include "support/fakes/FakeParakeetTranscriptionService.h"
#include "support/fakes/FakeSettingsPages.h"
#include "support/fakes/FakeSpeechRecognition.h"
#include "support/fakes/FakeSyntheticKeyboard.h"
#include "support/fakes/FakeWorkspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory::host::fixtures {

using namespace Qt::StringLiterals;
using quillory::test::FakeHost;

// The coordinator with every facility faked except the recorder, the
// permissions, the hot-key manager and the inserter, which are the real ones
// over fake platform backends. The library is a scripted channel end
// (FakeHost plays the far end of the link): it records the coordinator's
// events and answers its requests for local work.
class CoordinatorFixture : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds shortLimit{300};

    CoordinatorFixture() {
        workspace.front = editor;
        recordingStates.reserve(8);
        QObject::connect(&coordinator, &QuilloryCoordinator::recordingStateChanged, &coordinator,
                         [this](bool recording) { recordingStates.push_back(recording); });
    }

    // Whatever a test made the coordinator say reaches a Linux user's window.
    void TearDown() override {
        QStringList shown;
        for (const ValueMap &event : events()) shown << text(event, protocol::key::message);
        quillory::test::expectLinuxWording(shown, "the coordinator's events");
    }

    QString recordingsDirectory() const { return m_directory.path() + u"/Recordings"_s; }
    QStringList recordings() const { return QDir(recordingsDirectory()).entryList(QDir::Files); }
    void writePreferences(const QByteArray &json) {
        QFile file(m_directory.path() + u"/preferences.json"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    Value call(const QString &method, Value arguments = Value()) {
        return quillory::test::await(library.invokeLibrary(method, std::move(arguments)));
    }
    void configure(ValueMap configuration) { call(protocol::method::configure, Value(std::move(configuration))); }

    std::vector<ValueMap> events() const {
        std::vector<ValueMap> maps;
        for (const MethodCall &event : library.callsOf(protocol::method::nativeEvent)) maps.push_back(*event.argumentMap());
        return maps;
    }
    QStringList phases() const {
        QStringList names;
        for (const ValueMap &event : events()) names << *event.at(protocol::key::phase).toText();
        return names;
    }
    // Waits for an event of `phase` and returns the first one.
    ValueMap waitForPhase(const QString &phase) {
        EXPECT_TRUE(quillory::test::waitUntil([&] { return phases().contains(phase); }))
            << "no " << phase.toStdString() << " event; phases: " << phases().join(u", "_s).toStdString();
        for (const ValueMap &event : events()) {
            if (event.at(protocol::key::phase).toText() == phase) return event;
        }
        return {};
    }
    void waitForEvents(qsizetype count) {
        EXPECT_TRUE(quillory::test::waitUntil([&] { return phases().size() >= count; }))
            << "phases: " << phases().join(u", "_s).toStdString();
    }
    static QString text(const ValueMap &event, const QString &key) {
        const auto found = event.find(key);
        return found == event.end() ? u"<absent>"_s : found->second.toText().value_or(u"<not text>"_s);
    }

    // A recording with the system recognizer that heard `transcript`, stopped by toggling.
    void recordSystemSpeech(const QString &transcript, const QString &mode = u"dictation"_s) {
        coordinator.toggle(mode);
        ASSERT_TRUE(coordinator.isRecording());
        input.feed(std::vector<qint16>(1'600, 100));
        if (!transcript.trimmed().isEmpty()) {
            recognition.requests.back()->answer(transcript, false);
            waitForEvents(2);  // the live transcript's "recording" event
        }
        coordinator.toggle(mode);
        recognition.requests.back()->answer(transcript, true);
    }

    QTemporaryDir m_directory;
    FakeHost library;
    MethodChannel channel{protocol::channelName, library.libraryMessenger()};
    FakeAudioInput input;
    FakeSpeechRecognition recognition;
    FakeInputSourceLanguages inputSources;
    SystemSpeechRecorder recorder{input, recognition, inputSources, recordingsDirectory()};
    FakeAccessibilityTrust accessibility;
    FakeSettingsPages settingsPages;
    Permissions permissions{input, recognition, accessibility, settingsPages};
    FakeGlobalKeyboard keyboard;
    GlobalHotKeyManager hotKeys{keyboard};
    ShortcutCapture shortcutCapture{keyboard, hotKeys};
    FakeWorkspace workspace;
    FakeSyntheticKeyboard syntheticKeyboard;
    TextInserter inserter{workspace, syntheticKeyboard};
    FakeParakeetTranscriptionService parakeet;
    FakeAudioClipPlayer player;
    FakeFileBrowser fileBrowser;
    FakeApplicationShell shell;
    HostPreferences preferences{m_directory.path() + u"/preferences.json"_s};
    const RunningApplication editor{.window = 4242, .pid = 99'999, .windowClass = u"Editor"_s,
                                    .instanceName = u"editor"_s, .title = u"notes.txt"_s};
    QuilloryCoordinator coordinator{channel,
                                    {
                                        .recorder = recorder,
                                        .permissions = permissions,
                                        .recognition = recognition,
                                        .inputSources = inputSources,
                                        .hotKeys = hotKeys,
                                        .shortcutCapture = shortcutCapture,
                                        .inserter = inserter,
                                        .workspace = workspace,
                                        .parakeet = parakeet,
                                        .player = player,
                                        .fileBrowser = fileBrowser,
                                        .shell = shell,
                                        .preferences = preferences,
                                    },
                                    QuilloryCoordinator::Options{.recordingLimit = shortLimit}};
    std::vector<bool> recordingStates;
};

}  // namespace quillory::host::fixtures
