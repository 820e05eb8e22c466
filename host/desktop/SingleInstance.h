#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace quillory::host {

// One running program per user and data folder: the first start listens on a
// local socket in a folder nobody but the user may enter; a later start tells
// it to show its window and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket for this user's program working on `dataDirectory`: in
    // $XDG_RUNTIME_DIR when that is a folder of the user's that nobody else
    // may enter (su, cron and ssh sessions often have none, or another
    // user's), else in Quillory's own folder in the user's cache folder.
    static QString socketPath(const QString &dataDirectory);

    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);

    enum class Claim {
        claimed,         // this process is now the running program
        alreadyRunning,  // another one of this user's runs, and was asked to show its window
    };
    // Throws StateError, saying why, when neither can be: the socket's folder
    // is not the user's alone, or no socket can be made there. A socket there
    // that answers for another user, or nobody, is taken over.
    Claim claim();

Q_SIGNALS:
    // A later start asked for the window.
    void activationRequested();

private:
    QString m_socketPath;
    QLocalServer m_server;
};

}  // namespace quillory::host
