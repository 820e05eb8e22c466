#pragma once

#include "channel/Value.h"

#include <QString>
#include <QThreadPool>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace quillory {

// The per-user key-value preferences: one JSON object of typed scalar values
// (boolean, integer, real, text) in a file shared by every part of Quillory and
// every Quillory process. Each read sees the file as it is now; each write
// changes only its own keys, under a lock, through a ".tmp" sibling renamed over
// the file. A file that does not parse fails every operation and is never
// overwritten. All file work runs on the object's worker thread, in call order.
class PreferencesFile {
public:
    // The values of one read. Getters return nothing for an absent key and throw
    // FormatException for a value of another type.
    class Snapshot {
    public:
        std::optional<bool> boolValue(const QString &key) const;
        std::optional<qint64> intValue(const QString &key) const;
        std::optional<QString> textValue(const QString &key) const;
        // The stored value as compact JSON, whatever its type; nothing when absent.
        std::optional<QString> json(const QString &key) const;

    private:
        friend class PreferencesFile;
        Snapshot(nlohmann::ordered_json values, QString keyPrefix, QString path);
        const nlohmann::ordered_json *find(const QString &key) const;
        [[noreturn]] void wrongType(const QString &key, const char *expected) const;

        nlohmann::ordered_json m_values;
        QString m_keyPrefix;
        QString m_path;
    };

    // `keyPrefix` is put in front of every key this object reads or writes.
    explicit PreferencesFile(QString path, QString keyPrefix = QString());
    ~PreferencesFile();
    PreferencesFile(const PreferencesFile &) = delete;
    PreferencesFile &operator=(const PreferencesFile &) = delete;

    QString path() const { return m_path; }

    QCoro::Task<Snapshot> read();
    // Sets each key to its value; a null value removes the key.
    QCoro::Task<> write(ValueMap values);

private:
    QString m_path;
    QString m_keyPrefix;
    QThreadPool m_worker;
};

}  // namespace quillory
