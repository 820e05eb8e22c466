#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace quillory::test {

// Another person's account on this machine: `quillory-test`, which
// scripts/setup creates. Acting as it needs root, as in CI; without root or
// without the account the test fails and says so.
class OtherUser {
public:
    OtherUser();

    bool isAvailable() const { return m_available; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Makes the process start as that user, with its groups only.
    void runAs(QProcess &process) const;
    // Of these files and folders, the ones that user can read (a folder: list).
    QStringList readable(const QStringList &paths) const;

private:
    bool m_available = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// The paths whose mode is not the user's alone (0600, or 0700 for a folder),
// each with its mode in octal: "…/history.sqlite 644".
QStringList notPrivate(const QStringList &paths);

}  // namespace quillory::test
