#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace quillory::host {

// One running program per user and data folder: the first start listens on a
// local socket in the runtime folder; a later start tells it to show its
// window and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket for this user's program working on `dataDirectory`.
    static QString socketPath(const QString &dataDirectory);

    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);

    // True when this process is now the running program; false when another one
    // runs (it has been asked to show its window).
    bool claim();

Q_SIGNALS:
    // A later start asked for the window.
    void activationRequested();

private:
    QString m_socketPath;
    QLocalServer m_server;
};

}  // namespace quillory::host
