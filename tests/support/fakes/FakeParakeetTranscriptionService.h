#pragma once

#include "channel/Errors.h"
#include "parakeet/ParakeetTranscriptionService.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorosignal.h>

namespace quillory::host {

// A failure whose text is exactly what the test chose.
class ScriptedParakeetFailure : public Exception {
public:
    explicit ScriptedParakeetFailure(const QString &text) : Exception(text) {}
};

// A Parakeet service the test drives: a download runs until `finishDownload`,
// reporting the fractions given to `progress`; `failure` makes every operation
// fail with that text.
class FakeParakeetTranscriptionService : public QObject, public ParakeetTranscriptionService {
    Q_OBJECT
public:
    std::optional<QString> failure;
    bool installed = false;
    QString transcript;
    QStringList calls;  // "operation argument…"
    int cancels = 0;

    QCoro::Task<bool> isInstalled(QString directory) override {
        calls << QStringLiteral("isInstalled ") + directory;
        failIfTold();
        co_return installed;
    }
    QCoro::Task<> downloadAndPreload(QString directory, ProgressHandler onProgress) override {
        calls << QStringLiteral("downloadAndPreload ") + directory;
        m_onProgress = std::move(onProgress);
        const std::optional<QString> outcome = co_await qCoro(this, &FakeParakeetTranscriptionService::downloadEnded);
        m_onProgress = nullptr;
        if (outcome) throw ScriptedParakeetFailure(*outcome);
    }
    void cancelDownload() override {
        ++cancels;
        finishDownload(QStringLiteral("The download was cancelled."));
    }
    QCoro::Task<> preload(QString directory) override {
        calls << QStringLiteral("preload ") + directory;
        failIfTold();
        co_return;
    }
    QCoro::Task<QString> transcribe(QString modelPath, QString audioPath, QString languageCode) override {
        calls << QStringLiteral("transcribe %1 %2 %3").arg(modelPath, audioPath, languageCode);
        failIfTold();
        co_return transcript;
    }
    QCoro::Task<> unload() override {
        calls << QStringLiteral("unload");
        co_return;
    }

    // Reports progress from another thread's point of view: the handler is called directly.
    void progress(double fraction) {
        if (m_onProgress) m_onProgress(fraction);
    }
    // Ends the running download; with a failure text it fails.
    void finishDownload(std::optional<QString> failureText = std::nullopt) { Q_EMIT downloadEnded(failureText); }

Q_SIGNALS:
    void downloadEnded(std::optional<QString> failure);

private:
    void failIfTold() const {
        if (failure) throw ScriptedParakeetFailure(*failure);
    }

    ProgressHandler m_onProgress;
};

}  // namespace quillory::host
