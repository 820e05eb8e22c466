#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quillory::test {

// A real xterm whose shell writes every byte it is given to a file.
class XtermWindow {
public:
    XtermWindow();
    ~XtermWindow();
    XtermWindow(const XtermWindow &) = delete;
    XtermWindow &operator=(const XtermWindow &) = delete;

    quint64 window() const { return m_window; }
    QString typed() const { return QString::fromUtf8(readFile(QStringLiteral("typed"))); }

private:
    QByteArray readFile(const QString &name) const;

    QTemporaryDir m_directory;
    QProcess m_process;
    quint64 m_window = 0;
};

}  // namespace quillory::test
