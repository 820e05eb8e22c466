#pragma once

#include <QString>

namespace quillory::host {

// The desktop's autostart entry that starts the program at login
// ($XDG_CONFIG_HOME/autostart/quillory.desktop).
class AutostartEntry {
public:
    // `program` is the executable the entry starts.
    explicit AutostartEntry(QString program, QString directory = defaultDirectory());

    static QString defaultDirectory();

    QString path() const;
    bool isEnabled() const;
    // Writes or removes the entry; false when the file could not be changed.
    bool setEnabled(bool enabled);

private:
    QString m_program;
    QString m_directory;
};

}  // namespace quillory::host
