#include "XtermWindow.h"

#include "support/Await.h"

#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace quillory::test {

XtermWindow::XtermWindow() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    m_process.setProcessEnvironment(environment);
    const QString script = u"echo $WINDOWID > '%1.tmp' && mv '%1.tmp' '%1'; stty -icanon -echo; exec cat > '%2'"_s.arg(
        m_directory.filePath(u"window"_s), m_directory.filePath(u"typed"_s));
    m_process.start(u"xterm"_s, {u"-u8"_s, u"-e"_s, u"sh"_s, u"-c"_s, script});
    EXPECT_TRUE(m_process.waitForStarted(10'000)) << "xterm could not be started (install the xterm package)";
    EXPECT_TRUE(waitUntil([this] { return readFile(u"window"_s).toULongLong() != 0; }, 10'000));
    m_window = readFile(u"window"_s).trimmed().toULongLong();
}

XtermWindow::~XtermWindow() {
    m_process.kill();
    m_process.waitForFinished(5'000);
}

QByteArray XtermWindow::readFile(const QString &name) const {
    QFile file(m_directory.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace quillory::test
