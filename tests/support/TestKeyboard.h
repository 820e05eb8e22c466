#pragma once

#include <QString>

#include <initializer_list>

struct _XDisplay;

namespace quillory::test {

// Types on an X display through XTest, as a user's keyboard would: keys by
// macOS key code (their position) or by X keysym. Each call returns once the
// server has handled it.
class TestKeyboard {
public:
    explicit TestKeyboard(const QString &displayName);
    ~TestKeyboard();
    TestKeyboard(const TestKeyboard &) = delete;
    TestKeyboard &operator=(const TestKeyboard &) = delete;

    void press(quint32 macKeyCode);
    void release(quint32 macKeyCode);
    // Presses the keys in order, then releases them in reverse.
    void chord(std::initializer_list<quint32> macKeyCodes);
    void tapKeysym(quint32 keysym);

    _XDisplay *display() const { return m_display; }

private:
    void post(unsigned int keycode, bool isPress);

    _XDisplay *m_display = nullptr;
};

}  // namespace quillory::test
