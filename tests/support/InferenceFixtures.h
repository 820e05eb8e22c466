#pragma once

#include <QList>
#include <QString>

namespace quillory::test {

// Tiny models written once per test process by the generators in support/models:
// the Whisper model transcribes any audio as "Hello world", the GGUF model answers
// every chat with "Hello world.", the Parakeet model is whisper.cpp's own test model. Generation failing fails the test loudly.
const QString &tinyWhisperModel();
const QString &tinyLlamaModel();
// whisper.cpp's Parakeet test model: random weights, so its text is fixed but meaningless.
const QString &tinyParakeetModel();
// The same model with a decoder that transcribes any recording as tinyParakeetWords().
const QString &tinyParakeetModelSaying();
QString tinyParakeetWords();

// A scriptable stand-in for llama-server (support/fake_llama_server.py,
// behaviour chosen by FAKE_LLAMA_MODE).
QString fakeLlamaServerProgram();

// 16-bit PCM WAV of quiet noise, its samples within ±peak (0: silence).
void writeNoiseWav(const QString &path, double seconds, int sampleRate = 16000, int channels = 1, int peak = 2000);

// Processes started by this process whose program is `name`, e.g. "llama-server".
QList<qint64> childProcessesNamed(const QString &name);
// The process runs (a zombie does not count).
bool processRuns(qint64 pid);

}  // namespace quillory::test
