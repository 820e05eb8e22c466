#include "HistoryCommand.h"

#include "channel/Errors.h"
#include "cli/CommandLine.h"
#include "history/HistorySearch.h"
#include "history/HistoryStore.h"
#include "quillory/AppPaths.h"
#include "quillory/ControlCharacters.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace quillory::host {

namespace {

QString localTime(const DateTime &time, const QString &format) { return time.toLocal().toString(format); }

// Stored text as a terminal may be shown it: a model's or a recognizer's words
// could otherwise recolour the terminal, retitle it or overwrite a line.
QString shown(const QString &text) { return ControlCharacters::escaped(text); }

QString seconds(qint64 milliseconds) { return u"%1 s"_s.arg(double(milliseconds) / 1000.0, 0, 'f', 1); }

// The first line of the text, shortened to fit a terminal line.
QString preview(const QString &text) {
    QString line = shown(text.section(u'\n', 0, 0).simplified());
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
        standardOutput() << shown(entry.id) << u"  "_s << localTime(entry.createdAt, u"yyyy-MM-dd HH:mm"_s) << u"  "_s
                         << captureKindName(entry.kind).leftJustified(9) << u' ' << preview(entry.finalText) << u'\n';
    }
    standardOutput() << Qt::flush;
}

void printEntry(const HistoryEntry &entry, bool json) {
    QTextStream &out = standardOutput();
    if (json) {
        out << QString::fromStdString(Value(entry.toMap()).toJson().dump(2)) << Qt::endl;
        return;
    }
    out << u"Id:             "_s << shown(entry.id) << u'\n'
        << u"Created:        "_s << localTime(entry.createdAt, u"yyyy-MM-dd HH:mm:ss"_s) << u'\n'
        << u"Kind:           "_s << captureKindName(entry.kind) << u'\n'
        << u"Style:          "_s << shown(entry.styleName) << u" ("_s << shown(entry.styleId) << u")\n"_s
        << u"Recording:      "_s << seconds(entry.durationMs) << u'\n'
        << u"Transcription:  "_s << seconds(entry.transcriptionDurationMs) << u'\n';
    if (entry.modelUsed) {
        out << u"Cleanup:        "_s << seconds(entry.cleanupDurationMs);
        if (entry.cleanupModelName) out << u" with "_s << shown(*entry.cleanupModelName);
        if (entry.totalTokens) out << u", "_s << *entry.totalTokens << u" tokens"_s;
        if (entry.tokensPerSecond) out << u", "_s << QString::number(*entry.tokensPerSecond, 'f', 1) << u" tokens/s"_s;
        out << u'\n';
    }
    out << u"Audio:          "_s << (entry.audioPath ? shown(*entry.audioPath) : u"(not kept)"_s) << u"\n\n"_s
        << u"Text:\n"_s << shown(entry.finalText) << u"\n\n"_s
        << u"Transcript:\n"_s << shown(entry.rawTranscript) << Qt::endl;
}

ArgumentError noEntry(const QString &id) {
    return ArgumentError(u"No history entry has the id "_s + id + u". `quillory history list` shows the ids."_s);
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
        printList({}, parser->isSet(commandTable::option::json));
        co_return 0;
    }
    if (!exists) throw noEntry(id);

    HistoryStore store(databasePath);
    std::exception_ptr failure;
    try {
        co_await store.initialize();
        if (action == u"delete") {
            // By id, so that a damaged row can be deleted too.
            const std::optional<RecordingsKept> kept = co_await store.remove(id);
            if (!kept) throw noEntry(id);
            standardOutput() << u"Deleted "_s << id << u'.' << Qt::endl;
            if (!kept->isEmpty()) standardError() << kept->description() << Qt::endl;
        } else {
            const LoadedHistory history = co_await store.loadEntries();
            reportDamagedRows(history, databasePath);
            const QList<HistoryEntry> &entries = history.entries;
            if (action == u"list") {
                const QString kind = parser->value(commandTable::option::kind);
                const std::optional<CaptureKind> filter =
                    kind.isEmpty() ? std::nullopt : std::optional(captureKindFromStorage(kind));
                printList(HistorySearchIndex(entries).search(entries, filter, parser->value(commandTable::option::search)).toList(),
                          parser->isSet(commandTable::option::json));
            } else {
                const std::optional<HistoryEntry> entry = findEntry(entries, id);
                if (!entry) throw noEntry(id);
                printEntry(*entry, parser->isSet(commandTable::option::json));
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
    const ParsedCommand parsed = parseCommandArguments(parser, commandTable::command(u"history"_s), arguments);
    if (parsed.exitCode) co_return *parsed.exitCode;
    co_return co_await run(parsed.action->name, &parser, parsed.arguments.value(0));
}

}  // namespace quillory::host
