#pragma once

#include "channel/MethodChannel.h"
#include "channel/NativeProtocol.h"
#include "coordinator/HostPreferences.h"
#include "coordinator/QuilloryCoordinator.h"
#include "support/Await.h"
#include "support/FakeHost.h"
#include "support/FakePlatform.h"
#include "support/LinuxWording.h"
#include "support/fakes/FakeParakeetTranscriptionService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory::host::fixtures {

using namespace Qt::StringLiterals;
using quillory::test::FakeHost;

// The coordinator on the fake platform, with its real recorder, permissions,
// hot-key manager, shortcut capture and inserter over the fakes, and a fake
// Parakeet service. The library is a scripted channel end (FakeHost plays the
// far end of the link): it records the coordinator's events and answers its
// requests for local work. Nothing here needs a desktop.
class CoordinatorFixture : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds shortLimit{300};

    CoordinatorFixture() {
        workspace.front = editor;
        recordingStates.reserve(8);
        QObject::connect(&coordinator, &QuilloryCoordinator::recordingStateChanged, &coordinator,
                         [this](bool recording) { recordingStates.push_back(recording); });
    }

    // Whatever a test made the coordinator say reaches a Linux user's window
    // or the recording badge.
    void TearDown() override {
        QStringList shown;
        for (const ValueMap &event : events()) shown << text(event, protocol::key::message);
        quillory::test::expectLinuxWording(shown, "the coordinator's events");
        quillory::test::expectLinuxWording({indicators.recording.title, indicators.recording.detail},
                                           "the recording badge");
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
    void recordSystemSpeech(const QString &transcript, CaptureKind mode = CaptureKind::dictation) {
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
    FakePlatform platform;
    // The fakes the tests script, by short names.
    FakeAudioInput &input = platform.audioInput;
    FakeSpeechRecognition &recognition = platform.speechRecognition;
    FakeAccessibilityTrust &accessibility = platform.accessibility;
    FakeSettingsPages &settingsPages = platform.settingsPages;
    FakeGlobalKeyboard &keyboard = platform.keyboard;
    FakeWorkspace &workspace = platform.workspace;
    FakeSyntheticKeyboard &syntheticKeyboard = platform.syntheticKeyboard;
    FakeClipboard &clipboard = platform.clipboard;
    FakeCaptureIndicators &indicators = platform.indicators;
    FakeAudioClipPlayer &player = platform.player;
    FakeFileBrowser &fileBrowser = platform.fileBrowser;
    FakeParakeetTranscriptionService parakeet;
    FakeApplicationShell shell;
    HostPreferences preferences{m_directory.path() + u"/preferences.json"_s};
    const RunningApplication editor{.window = 4242, .pid = 99'999, .windowClass = u"Editor"_s,
                                    .instanceName = u"editor"_s, .title = u"notes.txt"_s};
    QuilloryCoordinator coordinator{channel, platform.bundle,
                                    {.parakeet = parakeet, .shell = shell, .preferences = preferences},
                                    {.recordingsDirectory = recordingsDirectory(), .recordingLimit = shortLimit}};
    std::vector<bool> recordingStates;
};

}  // namespace quillory::host::fixtures
