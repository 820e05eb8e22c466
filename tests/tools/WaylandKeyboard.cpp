// A keyboard for the Wayland test desktops: presses and releases keys, by
// Linux (evdev) key code, as the lines "press CODE" and "release CODE" on
// standard input ask, and answers "ok" once the compositor has handled each.
// It prints "ready" once it may be used. Two ways in:
//   virtual-keyboard  zwp_virtual_keyboard_v1 with a US keymap (wlroots: sway)
//   fake-input        KWin's org_kde_kwin_fake_input (KWin allows it only to
//                     programs named by a desktop file's X-KDE-Wayland-Interfaces)
#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct Globals {
    wl_seat *seat = nullptr;
    zwp_virtual_keyboard_manager_v1 *virtualKeyboards = nullptr;
    org_kde_kwin_fake_input *fakeInput = nullptr;
};

void announceGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->virtualKeyboards = static_cast<zwp_virtual_keyboard_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        globals->fakeInput = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

void removeGlobal(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {announceGlobal, removeGlobal};

uint32_t millisecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}

// One way of posting keys to the compositor.
class KeyPoster {
public:
    virtual ~KeyPoster() = default;
    virtual void post(uint32_t code, bool pressed) = 0;
};

// zwp_virtual_keyboard_v1 carries its own keymap, and the modifiers are the
// client's to report: an xkb state follows the keys, as a real keyboard's would.
class VirtualKeyboard : public KeyPoster {
public:
    VirtualKeyboard(zwp_virtual_keyboard_manager_v1 *manager, wl_seat *seat)
        : m_keyboard(zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat)) {
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        m_keymap = xkb_keymap_new_from_names(m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!m_keymap) throw std::runtime_error("the US keymap could not be compiled (xkb-data missing?)");
        m_state = xkb_state_new(m_keymap);
        std::unique_ptr<char, decltype(&std::free)> text(xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1),
                                                         &std::free);
        const size_t size = std::strlen(text.get()) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, text.get(), size) != static_cast<ssize_t>(size)) {
            throw std::runtime_error("the keymap could not be written");
        }
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(size));
        close(fd);
    }
    ~VirtualKeyboard() override {
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        xkb_state_unref(m_state);
        xkb_keymap_unref(m_keymap);
        xkb_context_unref(m_context);
    }

    void post(uint32_t code, bool pressed) override {
        zwp_virtual_keyboard_v1_key(m_keyboard, millisecondsNow(), code,
                                    pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(m_state, code + 8, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE));
    }

private:
    zwp_virtual_keyboard_v1 *m_keyboard;
    xkb_context *m_context = nullptr;
    xkb_keymap *m_keymap = nullptr;
    xkb_state *m_state = nullptr;
};

// KWin's fake input: keys go through KWin's own keymap and modifier state.
class FakeInput : public KeyPoster {
public:
    explicit FakeInput(org_kde_kwin_fake_input *fakeInput) : m_fakeInput(fakeInput) {
        org_kde_kwin_fake_input_authenticate(m_fakeInput, "Quillory tests", "typing into the test windows");
    }
    void post(uint32_t code, bool pressed) override {
        org_kde_kwin_fake_input_keyboard_key(m_fakeInput, code,
                                             pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

private:
    org_kde_kwin_fake_input *m_fakeInput;
};

int run(const std::string &way) {
    wl_display *display = wl_display_connect(nullptr);
    if (!display) throw std::runtime_error("no Wayland display to connect to (WAYLAND_DISPLAY)");
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);

    std::unique_ptr<KeyPoster> poster;
    if (way == "virtual-keyboard") {
        if (!globals.virtualKeyboards || !globals.seat) {
            throw std::runtime_error("the compositor offers no zwp_virtual_keyboard_manager_v1");
        }
        poster = std::make_unique<VirtualKeyboard>(globals.virtualKeyboards, globals.seat);
    } else if (way == "fake-input") {
        if (!globals.fakeInput) {
            throw std::runtime_error("the compositor offers no org_kde_kwin_fake_input to this program "
                                     "(KWin lists it only for programs its desktop files allow)");
        }
        poster = std::make_unique<FakeInput>(globals.fakeInput);
    } else {
        throw std::runtime_error("usage: wayland_keyboard virtual-keyboard|fake-input");
    }
    if (wl_display_roundtrip(display) < 0) throw std::runtime_error("the compositor refused the keyboard");
    std::cout << "ready" << std::endl;

    std::string command;
    uint32_t code = 0;
    while (std::cin >> command >> code) {
        if (command != "press" && command != "release") throw std::runtime_error("unknown command: " + command);
        poster->post(code, command == "press");
        if (wl_display_roundtrip(display) < 0) throw std::runtime_error("the Wayland connection broke");
        std::cout << "ok" << std::endl;
    }
    poster.reset();
    if (globals.fakeInput) org_kde_kwin_fake_input_destroy(globals.fakeInput);
    if (globals.virtualKeyboards) zwp_virtual_keyboard_manager_v1_destroy(globals.virtualKeyboards);
    if (globals.seat) wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        return run(argc > 1 ? argv[1] : "");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "wayland_keyboard: %s\n", error.what());
        return 1;
    }
}
