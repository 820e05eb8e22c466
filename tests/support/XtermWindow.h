#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quillory::test {

// A real xterm running a program that writes what it is given to a file.
class XtermWindow {
public:
    enum class Program {
        rawCat,   // cat in a terminal without line editing: every byte, as it comes
        lineCat,  // cat reading lines: each line once Enter ends it
        dash,     // an interactive dash, its commands' output in the file
        bash,     // an interactive bash (bracketed paste on), its commands' output in the file
    };

    explicit XtermWindow(Program program = Program::rawCat);
    ~XtermWindow();
    XtermWindow(const XtermWindow &) = delete;
    XtermWindow &operator=(const XtermWindow &) = delete;

    quint64 window() const { return m_window; }
    QString typed() const { return QString::fromUtf8(readFile(QStringLiteral("typed"))); }
    // Everything the program sent the terminal to show (with its escape
    // sequences), the echo of what it was given included.
    QString shown() const { return QString::fromUtf8(readFile(QStringLiteral("shown"))); }
    // The program's working folder, where a command it runs leaves its files.
    QString folder() const { return m_directory.path(); }

private:
    QByteArray readFile(const QString &name) const;

    QTemporaryDir m_directory;
    QProcess m_process;
    quint64 m_window = 0;
};

}  // namespace quillory::test
