#include "platform/pocketsphinx/PocketSphinxDecoder.h"

#include "channel/Errors.h"

#include <QFile>
#include <QFileInfo>

#include <pocketsphinx.h>

#include <vector>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

constexpr double framesPerSecond = 100;  // PocketSphinx's default frame rate

struct Model {
    QString acoustic, language, dictionary;
};

Model modelIn(const QString &directory) {
    return {directory + u"/en-us"_s, directory + u"/en-us.lm.bin"_s, directory + u"/cmudict-en-us.dict"_s};
}

// "<s>", "</s>", "<sil>", "[NOISE]" and the like are not words.
bool isFiller(const char *word) { return word[0] == '<' || word[0] == '['; }

// Alternative pronunciations come as "word(2)".
QString spelling(const char *word) {
    QString text = QString::fromUtf8(word);
    const qsizetype parenthesis = text.indexOf(u'(');
    if (parenthesis > 0 && text.endsWith(u')')) text.truncate(parenthesis);
    return text;
}

}  // namespace

QString PocketSphinxDecoder::defaultModelDirectory() { return QStringLiteral(QUILLORY_POCKETSPHINX_MODEL_DIR); }

bool PocketSphinxDecoder::isInstalled(const QString &modelDirectory) {
    const Model model = modelIn(modelDirectory);
    return QFileInfo(model.acoustic + u"/mdef"_s).isFile() && QFileInfo(model.language).isFile() &&
           QFileInfo(model.dictionary).isFile();
}

QStringList PocketSphinxDecoder::searchOptions() {
    // Only the first, tree-lexicon pass: the flat-lexicon pass and the lattice
    // search rerun the whole utterance when it ends, which is what a stop
    // waits for (about 0.1 s of CPU per second of speech), and on the
    // LibriVox speech they make the live transcript no more accurate.
    return {u"-fwdflat"_s, u"no"_s, u"-bestpath"_s, u"no"_s};
}

PocketSphinxDecoder::PocketSphinxDecoder(const QString &modelDirectory) {
    if (!isInstalled(modelDirectory)) {
        throw StateError(u"The English speech model is not installed in "_s + modelDirectory);
    }
    const Model model = modelIn(modelDirectory);
    QByteArrayList arguments{"-hmm", QFile::encodeName(model.acoustic), "-lm", QFile::encodeName(model.language),
                             "-dict", QFile::encodeName(model.dictionary), "-logfn", "/dev/null"};
    for (const QString &option : searchOptions()) arguments << option.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &argument : arguments) argv.push_back(argument.data());
    cmd_ln_t *config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), TRUE);
    if (!config) throw StateError(u"The English speech model could not be configured"_s);
    m_decoder = ps_init(config);
    cmd_ln_free_r(config);  // the decoder keeps its own reference
    if (!m_decoder) throw StateError(u"The English speech model could not be loaded from "_s + modelDirectory);
}

PocketSphinxDecoder::~PocketSphinxDecoder() { ps_free(m_decoder); }

void PocketSphinxDecoder::startUtterance() { ps_start_utt(m_decoder); }

bool PocketSphinxDecoder::process(std::span<const qint16> samples) {
    return ps_process_raw(m_decoder, samples.data(), samples.size(), FALSE, FALSE) >= 0;
}

bool PocketSphinxDecoder::inSpeech() const { return ps_get_in_speech(m_decoder) != 0; }

void PocketSphinxDecoder::endUtterance() { ps_end_utt(m_decoder); }

SpeechRecognitionResult PocketSphinxDecoder::hypothesis() const {
    SpeechRecognitionResult result;
    int32 score = 0;
    const char *text = ps_get_hyp(m_decoder, &score);
    if (!text) return result;
    result.text = QString::fromUtf8(text).trimmed();
    for (ps_seg_t *segment = ps_seg_iter(m_decoder); segment; segment = ps_seg_next(segment)) {
        const char *word = ps_seg_word(segment);
        if (isFiller(word)) continue;
        int first = 0, last = 0;
        ps_seg_frames(segment, &first, &last);
        result.pieces.append({spelling(word), first / framesPerSecond, (last - first + 1) / framesPerSecond});
    }
    return result;
}

}  // namespace quillory::host
