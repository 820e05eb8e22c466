#include "TestKeyboard.h"

#include "platform/x11/X11KeyMap.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace quillory::test {

TestKeyboard::TestKeyboard(const QString &displayName) {
    const QByteArray name = displayName.toLocal8Bit();
    m_display = XOpenDisplay(name.constData());
    if (!m_display) ADD_FAILURE() << "cannot open the test display " << name.constData();
}

TestKeyboard::~TestKeyboard() {
    if (m_display) XCloseDisplay(m_display);
}

void TestKeyboard::post(unsigned int keycode, bool isPress) {
    if (!m_display) return;
    XTestFakeKeyEvent(m_display, keycode, isPress ? True : False, CurrentTime);
    XSync(m_display, False);
}

void TestKeyboard::press(quint32 macKeyCode) {
    const auto keycode = host::X11KeyMap::x11KeycodeFor(macKeyCode);
    ASSERT_TRUE(keycode) << "no key for " << macKeyCode;
    post(*keycode, true);
}

void TestKeyboard::release(quint32 macKeyCode) {
    const auto keycode = host::X11KeyMap::x11KeycodeFor(macKeyCode);
    ASSERT_TRUE(keycode) << "no key for " << macKeyCode;
    post(*keycode, false);
}

void TestKeyboard::chord(std::initializer_list<quint32> macKeyCodes) {
    const std::vector<quint32> keys(macKeyCodes);
    for (const quint32 key : keys) press(key);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) release(*it);
}

void TestKeyboard::tapKeysym(quint32 keysym) {
    if (!m_display) return;
    const KeyCode keycode = XKeysymToKeycode(m_display, keysym);
    ASSERT_NE(keycode, 0) << "no key carries keysym " << keysym;
    post(keycode, true);
    post(keycode, false);
}

}  // namespace quillory::test
