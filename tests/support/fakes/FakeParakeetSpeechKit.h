#pragma once

#include "platform/ParakeetSpeechKit.h"

#include "channel/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace quillory::host {

// Holds an operation of the fake kit until the test opens it.
class FakeKitGate : public QObject {
    Q_OBJECT
public:
    bool closed = false;
    void open() {
        closed = false;
        Q_EMIT opened();
    }
    QCoro::Task<> pass() {
        if (closed) co_await qCoro(this, &FakeKitGate::opened);
    }
Q_SIGNALS:
    void opened();
};

// A speech kit the test scripts. Every step is logged in `log` ("load <dir>",
// "recognizer 2 loads", "recognizer 1 cleans up", "transcribe <file> <hint>"...),
// so a test can check the order of what the service asked.
class FakeParakeetSpeechKit : public ParakeetSpeechKit {
public:
    struct Models : ParakeetModelSet {
        explicit Models(QString from) : directory(std::move(from)) {}
        QString directory;
    };

    class Recognizer : public ParakeetRecognizer {
    public:
        Recognizer(FakeParakeetSpeechKit &kit, int number) : m_kit(kit), m_number(number) {}
        QCoro::Task<> loadModels(std::shared_ptr<ParakeetModelSet> models) override {
            const QString directory = std::static_pointer_cast<Models>(models)->directory;
            m_kit.log << QStringLiteral("recognizer %1 loads %2").arg(m_number).arg(directory);
            if (m_kit.recognizerFailsFor.contains(directory)) throw StateError(QStringLiteral("recognizer failed"));
            m_available = true;
            co_return;
        }
        bool isAvailable() const override { return m_available && !m_kit.recognizersUnavailable; }
        QCoro::Task<QString> transcribe(QString audioPath, std::optional<QString> language) override {
            m_kit.log << QStringLiteral("recognizer %1 transcribes %2 hint %3").arg(m_number)
                             .arg(QFileInfo(audioPath).fileName(), language.value_or(QStringLiteral("none")));
            co_await m_kit.transcribeGate.pass();
            // A copy: QCoro's co_return of an lvalue moves from it.
            const QString text = m_kit.transcript;
            co_return text;
        }
        void cleanUp() override {
            m_kit.log << QStringLiteral("recognizer %1 cleans up").arg(m_number);
            m_available = false;
        }

    private:
        FakeParakeetSpeechKit &m_kit;
        int m_number;
        bool m_available = false;
    };

    // Directories (cleaned, absolute) that hold a complete model set.
    QSet<QString> installed;
    QSet<QString> loadFailsFor;
    QSet<QString> recognizerFailsFor;
    bool recognizersUnavailable = false;
    QString transcript = QStringLiteral("  hello from parakeet \n");
    QList<double> downloadProgress{0.25, 0.5, 1.0};
    FakeKitGate loadGate;
    FakeKitGate transcribeGate;
    QStringList log;

    int loads() const {
        return int(std::count_if(log.begin(), log.end(),
                                 [](const QString &line) { return line.startsWith(QStringLiteral("load ")); }));
    }

    QCoro::Task<QString> downloadModels(QString directory, ProgressHandler onProgress) override {
        log << QStringLiteral("download ") + directory;
        for (double fraction : downloadProgress) onProgress(fraction);
        installed.insert(QDir::cleanPath(directory));
        co_return directory;
    }
    void cancelDownload() override { log << QStringLiteral("cancel download"); }
    bool modelsExist(const QString &directory) const override { return installed.contains(directory); }
    QCoro::Task<std::shared_ptr<ParakeetModelSet>> loadModels(QString directory) override {
        log << QStringLiteral("load ") + directory;
        co_await loadGate.pass();
        if (loadFailsFor.contains(directory)) throw StateError(QStringLiteral("corrupt model"));
        co_return std::make_shared<Models>(directory);
    }
    std::unique_ptr<ParakeetRecognizer> createRecognizer() override {
        return std::make_unique<Recognizer>(*this, ++m_recognizers);
    }

private:
    int m_recognizers = 0;
};

}  // namespace quillory::host
