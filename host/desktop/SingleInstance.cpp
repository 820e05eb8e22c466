#include "desktop/SingleInstance.h"

#include "channel/Errors.h"
#include "quillory/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

// A folder of this user's that nobody else may enter, so that nobody else can
// put a socket into it.
bool isPrivateFolder(const QString &path, QString *problem = nullptr) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        if (problem) *problem = path + u" is not a folder"_s;
        return false;
    }
    if (status.st_uid != ::geteuid()) {
        if (problem) *problem = path + u" belongs to another user"_s;
        return false;
    }
    if ((status.st_mode & 077) != 0) {
        if (problem) *problem = path + u" is open to other users"_s;
        return false;
    }
    return true;
}

// Whether the program at the other end of the connection runs as this user.
bool peerIsThisUser(const QLocalSocket &socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::geteuid();
}

}  // namespace

QString SingleInstance::socketPath(const QString &dataDirectory) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !isPrivateFolder(folder)) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/Quillory"_s;
    }
    const QByteArray key = QCryptographicHash::hash(QDir(dataDirectory).absolutePath().toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    return folder + u"/quillory-"_s + QString::fromLatin1(key);
}

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            Q_EMIT activationRequested();
        }
    });
}

SingleInstance::Claim SingleInstance::claim() {
    const QString folder = QFileInfo(m_socketPath).absolutePath();
    PrivateFiles::makeFolder(folder);
    QString problem;
    // A folder of the user's left open (Quillory's own, made by an older
    // version) is closed; another user's is refused.
    if (!isPrivateFolder(folder, &problem) && !(PrivateFiles::restrict(folder) && isPrivateFolder(folder, &problem))) {
        throw StateError(u"Quillory cannot start: its socket folder "_s + problem +
                         u". Set XDG_RUNTIME_DIR to a folder of yours that only you can enter."_s);
    }
    // Runs before the event loop starts, so waiting here blocks nothing else.
    QLocalSocket running;
    running.connectToServer(m_socketPath);
    if (running.waitForConnected(1'000)) {
        const bool ours = peerIsThisUser(running);
        running.disconnectFromServer();
        if (ours) return Claim::alreadyRunning;
    }
    // A socket left by a program that crashed answers nobody, and one another
    // user answers is not this program: take its place.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath)) {
        throw StateError(u"Quillory cannot start: it cannot listen on "_s + m_socketPath + u" ("_s +
                         m_server.errorString() + u")."_s);
    }
    return Claim::claimed;
}

}  // namespace quillory::host
