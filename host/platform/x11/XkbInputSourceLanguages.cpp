/*
 * Works out which languages the user is typing in from the keyboard layout that is active right
 * now. Each query opens its own display connection, reads the active group and picks that group's
 * layout and variant from the server's names. The XKB registry then turns the pair into language
 * tags, and the fallback locale answers if either step yields nothing. Registry results are cached
 * per pair without a lock, so calls on one object must not overlap between threads.
 */
#include "XkbInputSourceLanguages.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBrules.h>
#include <xkbcommon/xkbregistry.h>

#include <cstdlib>
#include <memory>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

// Closes the connection on every early return of `activeLayout`.
struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};

struct RegistryUnref {
    void operator()(rxkb_context *context) const { rxkb_context_unref(context); }
};

// "eng" -> "en"; unknown codes stay as they are.
QString twoLetterLanguage(const QString &iso639) {
    // Qt answers AnyLanguage for a code it doesn't know. A known language may still have no
    // two-letter code, and then the original code is kept.
    const QLocale::Language language = QLocale::codeToLanguage(iso639, QLocale::AnyLanguageCode);
    if (language == QLocale::AnyLanguage || language == QLocale::C) return iso639;
    const QString twoLetters = QLocale::languageToCode(language, QLocale::ISO639Part1);
    return twoLetters.isEmpty() ? iso639 : twoLetters;
}

// Empty items are kept because the position is the group number: with layouts "us,de" and variants
// ",nodeadkeys", group 1 must give "de" and "nodeadkeys". A missing list or a list that is too
// short gives an empty string.
QString itemAt(const char *commaSeparated, int index) {
    if (!commaSeparated) return QString();
    const QStringList items = QString::fromUtf8(commaSeparated).split(u',');
    return index < items.size() ? items[index].trimmed() : QString();
}

}  // namespace

XkbInputSourceLanguages::XkbInputSourceLanguages(QString displayName, QLocale fallbackLocale)
    : m_displayName(std::move(displayName)), m_fallbackLocale(std::move(fallbackLocale)) {}

QStringList XkbInputSourceLanguages::activeLayout() const {
    const QByteArray name = m_displayName.toLocal8Bit();
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(name.isEmpty() ? nullptr : name.constData()));
    if (!display) return {};
    // The version numbers go in as the ones this code was built with and come back as the
    // server's.
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display.get(), &opcode, &event, &error, &major, &minor)) return {};

    XkbStateRec state{};
    if (XkbGetState(display.get(), XkbUseCoreKbd, &state) != Success) return {};
    char *rulesFile = nullptr;
    XkbRF_VarDefsRec names{};
    if (!XkbRF_GetNamesProp(display.get(), &rulesFile, &names)) return {};
    const QString layout = itemAt(names.layout, state.group);
    const QString variant = itemAt(names.variant, state.group);
    // The strings were allocated for the caller. `itemAt` has already copied what is needed, and
    // freeing a null one does nothing.
    std::free(rulesFile);
    std::free(names.model);
    std::free(names.layout);
    std::free(names.variant);
    std::free(names.options);
    if (layout.isEmpty()) return {};
    // Two entries even when the variant is empty; the caller indexes both after checking only that
    // the list isn't empty.
    return {layout, variant};
}

QStringList XkbInputSourceLanguages::languagesOfLayout(const QString &layout, const QString &variant) {
    const auto key = std::make_pair(layout, variant);
    // Empty results are cached as well, so a pair the registry couldn't resolve is not looked up
    // again by this object.
    if (const auto cached = m_registryCache.find(key); cached != m_registryCache.end()) return cached->second;

    QStringList languages;
    const std::unique_ptr<rxkb_context, RegistryUnref> registry(rxkb_context_new(RXKB_CONTEXT_NO_FLAGS));
    if (registry && rxkb_context_parse_default_ruleset(registry.get())) {
        for (rxkb_layout *entry = rxkb_layout_first(registry.get()); entry; entry = rxkb_layout_next(entry)) {
            const char *entryVariant = rxkb_layout_get_variant(entry);
            // The registry gives a null variant for a plain layout, which has to equal the empty
            // variant from `activeLayout`.
            if (QString::fromUtf8(rxkb_layout_get_name(entry)) != layout
                || QString::fromUtf8(entryVariant ? entryVariant : "") != variant) {
                continue;
            }
            rxkb_iso3166_code *country = rxkb_layout_get_iso3166_first(entry);
            // A region is added only when the layout names exactly one country. With two, "eng"
            // stays "en", as neither can be preferred.
            const bool oneCountry = country && !rxkb_iso3166_code_next(country);
            for (rxkb_iso639_code *code = rxkb_layout_get_iso639_first(entry); code; code = rxkb_iso639_code_next(code)) {
                QString language = twoLetterLanguage(QString::fromUtf8(rxkb_iso639_code_get_code(code)));
                if (oneCountry) language += u'-' + QString::fromUtf8(rxkb_iso3166_code_get_code(country));
                languages << language;
            }
            break;
        }
    }
    m_registryCache.emplace(key, languages);
    return languages;
}

QStringList XkbInputSourceLanguages::currentInputSourceLanguages() {
    const QStringList active = activeLayout();
    if (!active.isEmpty()) {
        const QStringList languages = languagesOfLayout(active[0], active[1]);
        if (!languages.isEmpty()) return languages;
    }
    // Qt writes "de_DE" where the registry path gives "de-DE".
    return {m_fallbackLocale.name().replace(u'_', u'-')};
}

}  // namespace quillory::host
