#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace quillory::test {

class ProcessGroup;

// A keyboard on a Wayland desktop, in a process of its own (tools/WaylandKeyboard):
// zwp_virtual_keyboard_v1 on wlroots, KWin's fake input on KWin.
class KeyboardClient {
public:
    enum class Way { VirtualKeyboard, FakeInput };

    static QString programPath();

    KeyboardClient(Way way, const QProcessEnvironment &environment, ProcessGroup &group);
    ~KeyboardClient();
    KeyboardClient(const KeyboardClient &) = delete;
    KeyboardClient &operator=(const KeyboardClient &) = delete;

    bool isReady() const { return m_ready; }
    // Each returns once the compositor has handled the key; false (with the
    // test failed) when the keyboard is gone.
    bool press(quint32 code) { return send("press", code); }
    bool release(quint32 code) { return send("release", code); }

private:
    bool send(const char *command, quint32 code);
    bool waitForLine(const QByteArray &expected);

    QProcess m_process;
    bool m_ready = false;
};

}  // namespace quillory::test
