#pragma once

#include "platform/SpeechRecognizer.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <span>

struct ps_decoder_s;

namespace quillory::host {

// One PocketSphinx decoder over the US English model: utterances fed with
// 16 kHz mono samples, the voice-activity state and the current hypothesis.
// Not thread-safe: one thread at a time.
class PocketSphinxDecoder {
public:
    // The acoustic model, language model and dictionary live in this folder.
    static QString defaultModelDirectory();
    static bool isInstalled(const QString &modelDirectory);
    // The search options the decoder sets beyond the model, spelled as
    // PocketSphinx's own programs take them.
    static QStringList searchOptions();

    // Loads the model (a second or so); throws StateError when it cannot.
    explicit PocketSphinxDecoder(const QString &modelDirectory);
    ~PocketSphinxDecoder();
    PocketSphinxDecoder(const PocketSphinxDecoder &) = delete;
    PocketSphinxDecoder &operator=(const PocketSphinxDecoder &) = delete;

    void startUtterance();
    // False when the decoder rejected the audio.
    bool process(std::span<const qint16> samples);
    // Whether the voice-activity detector hears speech in the current utterance.
    bool inSpeech() const;
    void endUtterance();
    // The best hypothesis of the current (or just ended) utterance, with its
    // words timed from the utterance's start; fillers and silences left out.
    SpeechRecognitionResult hypothesis() const;

private:
    ps_decoder_s *m_decoder = nullptr;
};

}  // namespace quillory::host
