// The real `quillory` desktop program at its start, before it shows anything.
#include "host/cli/QuilloryCommand.h"
#include "support/OtherUser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillory::test {
namespace {

using namespace Qt::StringLiterals;

// A start that cannot become the one running program fails and says why,
// rather than ending as if another one ran.
TEST(ProgramStartTest, AStartThatCannotBeTheOneInstanceSaysWhyAndFails) {
    OtherUser other;
    ASSERT_TRUE(other.isAvailable());
    QTemporaryDir home;
    const QString taken = home.filePath(u"cache/Quillory"_s);
    ASSERT_TRUE(QDir().mkpath(taken));
    ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), other.uid(), other.gid()), 0);

    QProcessEnvironment environment = quilloryEnvironment(home.path());
    environment.remove(u"XDG_RUNTIME_DIR"_s);  // as under su, cron or ssh
    environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUILLORY_PATH), QStringList());
    ASSERT_TRUE(program.waitForFinished(60'000)) << "it went on starting";
    EXPECT_EQ(program.exitCode(), 1);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(errors.contains(u"Quillory cannot start: its socket folder "_s + taken + u" belongs to another user"_s))
        << errors.toStdString();
}

}  // namespace
}  // namespace quillory::test
