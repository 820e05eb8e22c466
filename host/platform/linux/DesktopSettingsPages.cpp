#include "platform/linux/DesktopSettingsPages.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

struct Launcher {
    SettingsPages::Page page;
    QString program;
    QStringList arguments;
};

// Per page, tried in order; the first program installed opens it.
const Launcher launchers[] = {
    {SettingsPages::Page::Sound, u"gnome-control-center"_s, {u"sound"_s}},
    {SettingsPages::Page::Sound, u"systemsettings"_s, {u"kcm_pulseaudio"_s}},
    {SettingsPages::Page::Sound, u"cinnamon-settings"_s, {u"sound"_s}},
    {SettingsPages::Page::Sound, u"pavucontrol"_s, {u"--tab=4"_s}},  // its input devices
    {SettingsPages::Page::Keyboard, u"gnome-control-center"_s, {u"keyboard"_s}},
    {SettingsPages::Page::Keyboard, u"systemsettings"_s, {u"kcm_keyboard"_s}},
    {SettingsPages::Page::Keyboard, u"cinnamon-settings"_s, {u"keyboard"_s}},
    {SettingsPages::Page::Keyboard, u"xfce4-keyboard-settings"_s, {}},
};

}  // namespace

void DesktopSettingsPages::open(Page page) {
    for (const Launcher &launcher : launchers) {
        if (launcher.page != page) continue;
        const QString path = QStandardPaths::findExecutable(launcher.program);
        if (path.isEmpty()) continue;
        QProcess::startDetached(path, launcher.arguments);
        return;
    }
}

}  // namespace quillory::host
