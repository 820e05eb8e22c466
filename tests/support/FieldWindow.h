#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace quillory::test {

// A real window with a text field, in a process of its own: Qt's
// (tools/TextFieldWindow) or GTK's (tools/gtk-text-field). It reports its
// window, whether it has the keyboard focus, and every change of its text.
class FieldWindow {
public:
    enum class Toolkit { Qt, Gtk };

    explicit FieldWindow(const QString &title, Toolkit toolkit = Toolkit::Qt,
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    ~FieldWindow();
    FieldWindow(const FieldWindow &) = delete;
    FieldWindow &operator=(const FieldWindow &) = delete;

    // Its X window on X11; on Wayland only a non-zero number.
    quint64 window() const { return m_window; }
    qint64 pid() const { return m_process.processId(); }
    QString text();
    bool isActive();
    void close();

private:
    void readOutput();

    QProcess m_process;
    quint64 m_window = 0;
    bool m_active = false;
    QString m_text;
};

}  // namespace quillory::test
