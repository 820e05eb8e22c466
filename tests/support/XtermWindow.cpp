#include "XtermWindow.h"

#include "support/Await.h"

#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace quillory::test {

namespace {

QString commandOf(XtermWindow::Program program) {
    switch (program) {
    case XtermWindow::Program::rawCat: return u"stty -icanon -echo; exec cat > typed"_s;
    case XtermWindow::Program::lineCat: return u"exec cat > typed"_s;
    case XtermWindow::Program::dash: return u"exec dash -i > typed"_s;
    case XtermWindow::Program::bash: return u"exec bash --norc --noprofile -i > typed"_s;
    }
    return {};
}

}  // namespace

XtermWindow::XtermWindow(Program program) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    environment.remove(u"ENV"_s);  // no start-up file for dash
    environment.insert(u"HISTFILE"_s, m_directory.filePath(u"history"_s));
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_directory.path());
    const QString script = u"echo $WINDOWID > window.tmp && mv window.tmp window; "_s + commandOf(program);
    m_process.start(u"xterm"_s, {u"-u8"_s, u"-l"_s, u"-lf"_s, m_directory.filePath(u"shown"_s), u"-e"_s, u"sh"_s,
                                 u"-c"_s, script});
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
