#include "TestUser.h"

#include <QDir>
#include <QString>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace quillory::test {

namespace {

// Xwayland (started by KWin and GNOME Shell) wants its socket folder owned by
// root and writable by all, with the sticky bit.
void prepareX11SocketFolder() {
    const char *folder = "/tmp/.X11-unix";
    mkdir(folder, 01777);
    struct stat status {};
    if (stat(folder, &status) != 0 || chown(folder, 0, 0) != 0 || chmod(folder, 01777) != 0) {
        throw std::runtime_error(std::string("cannot prepare ") + folder);
    }
}

}  // namespace

void becomeTestUser(const QStringList &ownFolders, const QStringList &programs) {
    if (geteuid() != 0) return;
    const passwd *user = getpwnam(kTestUserName);
    if (!user) {
        throw std::runtime_error(std::string("the test user ") + kTestUserName +
                                 " does not exist: run scripts/setup to create it");
    }
    prepareX11SocketFolder();
    for (const QString &folder : ownFolders) {
        QDir().mkpath(folder);
        if (chown(QFile::encodeName(folder).constData(), user->pw_uid, user->pw_gid) != 0) {
            throw std::runtime_error("cannot hand " + folder.toStdString() + " to the test user");
        }
    }
    if (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0) {
        throw std::runtime_error(std::string("cannot become the test user ") + kTestUserName);
    }
    // A process that changed its user is not dumpable, and then its /proc
    // entries belong to root: KWin could not read which program it runs (to
    // grant restricted interfaces), nor LeakSanitizer stop its threads.
    prctl(PR_SET_DUMPABLE, 1);
    for (const QString &program : programs) {
        if (access(QFile::encodeName(program).constData(), X_OK) != 0) {
            throw std::runtime_error("the test user " + std::string(kTestUserName) + " cannot run " +
                                     program.toStdString() +
                                     ": every folder above it must be searchable by others (chmod o+x)");
        }
    }
}

}  // namespace quillory::test
