/*
 * Switches start at login by the mere existence of one desktop file: enabling writes it afresh,
 * disabling deletes it, and its content is never read back.
 */
#include "desktop/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace quillory::host {

AutostartEntry::AutostartEntry(QString program, QString directory)
    : m_program(std::move(program)), m_directory(std::move(directory)) {}

QString AutostartEntry::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString AutostartEntry::path() const { return m_directory + QStringLiteral("/quillory.desktop"); }

bool AutostartEntry::isEnabled() const { return QFile::exists(path()); }

bool AutostartEntry::setEnabled(bool enabled) {
    // Disabling when there is no file counts as success.
    if (!enabled) return !QFile::exists(path()) || QFile::remove(path());
    if (!QDir().mkpath(m_directory)) return false;
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Exec takes the path quoted, as the desktop entry rules require for spaces.
    QString program = m_program;
    // Backslashes are doubled first, or the ones added before quotes would be doubled too: a"b
    // becomes a\"b, and a\b becomes a\\b.
    program.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quillory\n"
                                         "Comment=Private on-device dictation\nExec=\"%1\"\nIcon=quillory\n"
                                         "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
                              .arg(program);
    // The result needs no check here: QSaveFile remembers a failed write, commit() then returns
    // false and an existing entry stays as it was.
    file.write(entry.toUtf8());
    return file.commit();
}

}  // namespace quillory::host
