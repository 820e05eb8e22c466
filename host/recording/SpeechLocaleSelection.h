#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillory::host {

// Picks the recognition locale (one of the English and Chinese identifiers the
// recognizer supports) from the user's language preference and what the system
// says about the user's languages.
namespace SpeechLocaleSelection {

// "zh": Chinese from the locale or preferred languages, else zh-CN.
// "auto": the keyboard input source first, then locale and preferred languages,
//         Chinese or English, else en-US.
// anything else: English from the locale or preferred languages, else en-US.
QString localeIdentifier(const QString &preference, const QStringList &inputSourceLanguages,
                         const QString &currentLocaleIdentifier, const QStringList &preferredLanguages);

// zh-HK, zh-TW, zh-CN or yue-CN for a Chinese candidate; nothing otherwise.
std::optional<QString> chineseLocaleIdentifier(const QString &candidate);
// en-<supported region> or en-US for an English candidate; nothing otherwise.
std::optional<QString> englishLocaleIdentifier(const QString &candidate);

}  // namespace SpeechLocaleSelection

}  // namespace quillory::host
