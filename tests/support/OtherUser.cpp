#include "OtherUser.h"

#include <gtest/gtest.h>

#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory::test {

namespace {
constexpr const char *kUserName = "quillory-test";
}

OtherUser::OtherUser() {
    const passwd *user = getpwnam(kUserName);
    if (!user) {
        ADD_FAILURE() << "the account " << kUserName << " does not exist: run scripts/setup to create it";
        return;
    }
    if (geteuid() != 0) {
        ADD_FAILURE() << "acting as " << kUserName << " needs root: run the tests as root (as CI does)";
        return;
    }
    m_uid = user->pw_uid;
    m_gid = user->pw_gid;
    m_available = true;
}

void OtherUser::runAs(QProcess &process) const {
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    process.setChildProcessModifier([uid, gid] {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
    });
}

QStringList OtherUser::readable(const QStringList &paths) const {
    if (!m_available) return paths;
    QProcess reader;
    runAs(reader);
    const QString script = QStringLiteral(
        "for path; do if [ -d \"$path\" ]; then ls -- \"$path\"; else head -c 1 -- \"$path\"; fi "
        ">/dev/null 2>&1 && printf '%s\\n' \"$path\"; done; exit 0");
    reader.start(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + paths);
    EXPECT_TRUE(reader.waitForFinished(30'000));
    EXPECT_EQ(reader.exitCode(), 0) << "the other user's shell did not run";
    return QString::fromLocal8Bit(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList notPrivate(const QStringList &paths) {
    QStringList open;
    for (const QString &path : paths) {
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            open << path + QStringLiteral(" missing");
            continue;
        }
        const mode_t mode = status.st_mode & 07777;
        if (mode != (S_ISDIR(status.st_mode) ? 0700u : 0600u)) open << path + u' ' + QString::number(mode, 8);
    }
    return open;
}

}  // namespace quillory::test
