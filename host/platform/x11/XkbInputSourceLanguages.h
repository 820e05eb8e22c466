#pragma once

#include "platform/InputSourceLanguages.h"

#include <QLocale>
#include <QString>

#include <map>

namespace quillory::host {

// The languages of the active XKB layout group on an X11 display, from the XKB
// registry's description of that layout; the language of `fallbackLocale` when
// the display, XKB or the registry cannot tell.
class XkbInputSourceLanguages : public InputSourceLanguages {
public:
    // An empty display name means $DISPLAY.
    explicit XkbInputSourceLanguages(QString displayName = QString(), QLocale fallbackLocale = QLocale::system());

    QStringList currentInputSourceLanguages() override;

    // "eng" + "US" -> "en-US"; the languages of an XKB layout (and variant).
    QStringList languagesOfLayout(const QString &layout, const QString &variant);

private:
    QStringList activeLayout() const;  // {layout, variant}, or empty

    QString m_displayName;
    QLocale m_fallbackLocale;
    std::map<std::pair<QString, QString>, QStringList> m_registryCache;
};

}  // namespace quillory::host
