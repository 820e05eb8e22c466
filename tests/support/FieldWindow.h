#pragma once

#include <QProcess>
#include <QString>

namespace quillory::test {

// A real Qt window with a text field, in a process of its own
// (tools/TextFieldWindow): it reports its X window and every change of its text.
class FieldWindow {
public:
    explicit FieldWindow(const QString &title);
    ~FieldWindow();
    FieldWindow(const FieldWindow &) = delete;
    FieldWindow &operator=(const FieldWindow &) = delete;

    quint64 window() const { return m_window; }
    qint64 pid() const { return m_process.processId(); }
    QString text();
    void close();

private:
    void readOutput();

    QProcess m_process;
    quint64 m_window = 0;
    QString m_text;
};

}  // namespace quillory::test
