#include "HistoryCommand.h"

#include "channel/Errors.h"
#include "cli/CommandLine.h"
#include "history/HistorySearch.h"
#include "history/HistoryStore.h"
#include "quillory/AppPaths.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace quillory::host {

namespace {

QString usage() {
    return u"usage: quillory history list [--kind dictation|note] [--search TEXT] [--json]\n"
           "       quillory history show ID\n"
           "       quillory history delete ID\n"_s;
}

QString localTime(const DateTime &time, const QString &format) { return time.toLocal().toString(format); }

QString seconds(qint64 milliseconds) { return u"%1 s"_s.arg(double(milliseconds) / 1000.0, 0, 'f', 1); }

// The first line of the text, shortened to fit a terminal line.
QString preview(const QString &text) {
    QString line = text.section(u'\n', 0, 0).simplified();
    if (line.size() > 60) line = line.left(59) + u'…';
    return line;
}

void printList(const QList<HistoryEntry> &entries, bool json) {
    if (json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const HistoryEntry &entry : entries) list.push_back(Value(entry.toMap()).toJson());
        standardOutput() << QString::fromStdString(list.dump(2)) << Qt::endl;
        return;
    }
    for (const HistoryEntry &entry : entries) {
        standardOutput() << entry.id << u"  "_s << localTime(entry.createdAt, u"yyyy-MM-dd HH:mm"_s) << u"  "_s
                         << captureKindName(entry.kind).leftJustified(9) << u' ' << preview(entry.finalText) << u'\n';
    }
    standardOutput() << Qt::flush;
}

void printEntry(const HistoryEntry &entry) {
    QTextStream &out = standardOutput();
    out << u"Id:             "_s << entry.id << u'\n'
        << u"Created:        "_s << localTime(entry.createdAt, u"yyyy-MM-dd HH:mm:ss"_s) << u'\n'
        << u"Kind:           "_s << captureKindName(entry.kind) << u'\n'
        << u"Style:          "_s << entry.styleName << u" ("_s << entry.styleId << u")\n"_s
        << u"Recording:      "_s << seconds(entry.durationMs) << u'\n'
        << u"Transcription:  "_s << seconds(entry.transcriptionDurationMs) << u'\n';
    if (entry.modelUsed) {
        out << u"Cleanup:        "_s << seconds(entry.cleanupDurationMs);
        if (entry.cleanupModelName) out << u" with "_s << *entry.cleanupModelName;
        if (entry.totalTokens) out << u", "_s << *entry.totalTokens << u" tokens"_s;
        if (entry.tokensPerSecond) out << u", "_s << QString::number(*entry.tokensPerSecond, 'f', 1) << u" tokens/s"_s;
        out << u'\n';
    }
    out << u"Audio:          "_s << entry.audioPath.value_or(u"(not kept)"_s) << u"\n\n"_s
        << u"Text:\n"_s << entry.finalText << u"\n\n"_s
        << u"Transcript:\n"_s << entry.rawTranscript << Qt::endl;
}

std::optional<HistoryEntry> findEntry(const QList<HistoryEntry> &entries, const QString &id) {
    for (const HistoryEntry &entry : entries) {
        if (entry.id == id) return entry;
    }
    return std::nullopt;
}

// Says which rows could not be read, and how to get rid of one.
void reportDamagedRows(const LoadedHistory &history, const QString &databasePath) {
    if (history.damagedIds.isEmpty()) return;
    standardError() << u"%1 damaged history entries in %2 were skipped: %3. `quillory history delete ID` removes one."_s
                           .arg(history.damagedIds.size())
                           .arg(databasePath, history.damagedIds.join(u", "_s))
                    << Qt::endl;
}

QCoro::Task<int> run(QString action, QCommandLineParser *parser, QString id) {
    const QString databasePath = HistoryStore::databasePathIn(AppPaths::supportDirectory());
    // Reading an absent history creates nothing.
    const bool exists = QFileInfo::exists(databasePath);
    if (!exists && action == u"list") {
        printList({}, parser->isSet(u"json"_s));
        co_return 0;
    }
    if (!exists) throw ArgumentError(u"No history entry has the id "_s + id + u'.');

    HistoryStore store(databasePath);
    std::exception_ptr failure;
    try {
        co_await store.initialize();
        if (action == u"delete") {
            // By id, so that a damaged row can be deleted too.
            const std::optional<RecordingsKept> kept = co_await store.remove(id);
            if (!kept) throw ArgumentError(u"No history entry has the id "_s + id + u'.');
            standardOutput() << u"Deleted "_s << id << u'.' << Qt::endl;
            if (!kept->isEmpty()) standardError() << kept->description() << Qt::endl;
        } else {
            const LoadedHistory history = co_await store.loadEntries();
            reportDamagedRows(history, databasePath);
            const QList<HistoryEntry> &entries = history.entries;
            if (action == u"list") {
                const QString kind = parser->value(u"kind"_s);
                const std::optional<CaptureKind> filter =
                    kind.isEmpty() ? std::nullopt : std::optional(captureKindFromStorage(kind));
                printList(HistorySearchIndex(entries).search(entries, filter, parser->value(u"search"_s)).toList(),
                          parser->isSet(u"json"_s));
            } else {
                const std::optional<HistoryEntry> entry = findEntry(entries, id);
                if (!entry) throw ArgumentError(u"No history entry has the id "_s + id + u'.');
                printEntry(*entry);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await store.close();
    if (failure) std::rethrow_exception(failure);
    co_return 0;
}

}  // namespace

QCoro::Task<int> runHistoryCommand(QStringList arguments) {
    QCommandLineParser parser;
    parser.addOptions({
        {u"kind"_s, u"dictation or note"_s, u"KIND"_s},
        {u"search"_s, u"text to look for"_s, u"TEXT"_s},
        {u"json"_s, u"print JSON"_s},
    });
    if (!parseSubcommand(parser, arguments, usage())) co_return kUsageError;
    const QStringList positional = parser.positionalArguments();
    const QString action = positional.value(0);
    const QString kind = parser.value(u"kind"_s);
    const bool listing = action == u"list" && positional.size() == 1 &&
                         (kind.isEmpty() || kind == u"dictation" || kind == u"note");
    const bool withId = (action == u"show" || action == u"delete") && positional.size() == 2 &&
                        !parser.isSet(u"kind"_s) && !parser.isSet(u"search"_s) && !parser.isSet(u"json"_s);
    if (!listing && !withId) {
        standardError() << usage() << Qt::flush;
        co_return kUsageError;
    }
    co_return co_await run(action, &parser, positional.value(1));
}

}  // namespace quillory::host
