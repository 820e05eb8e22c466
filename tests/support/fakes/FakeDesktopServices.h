#pragma once

#include "coordinator/ApplicationShell.h"
#include "platform/AudioClipPlayer.h"
#include "platform/FileBrowser.h"

#include <QStringList>

namespace quillory::host {

// Plays nothing; remembers what it was asked to play. Files whose name ends in
// ".wav" count as playable.
class FakeAudioClipPlayer : public AudioClipPlayer {
public:
    QStringList played;
    int stops = 0;

    bool play(const QString &path) override {
        if (!path.endsWith(QStringLiteral(".wav"))) return false;
        played << path;
        return true;
    }
    void stop() override { ++stops; }
};

class FakeFileBrowser : public FileBrowser {
public:
    QStringList revealed;
    void reveal(const QString &path) override { revealed << path; }
};

// The application around the coordinator: counts its requests; the file
// dialog answers `chosenModelFile`.
class FakeApplicationShell : public ApplicationShell {
public:
    int windowShown = 0;
    int quitRequests = 0;
    std::optional<QString> chosenModelFile;

    void showMainWindow() override { ++windowShown; }
    void requestQuit() override { ++quitRequests; }
    QCoro::Task<std::optional<QString>> chooseGgufModelFile() override { co_return chosenModelFile; }
};

}  // namespace quillory::host
