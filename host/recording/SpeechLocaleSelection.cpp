/*
 * Maps loosely written language tags to a fixed set of recognition locales. Candidates are tried
 * in order of priority, each through a Chinese or English mapper, and the first one that is
 * recognized wins; a default covers the rest.
 */
#include "SpeechLocaleSelection.h"

namespace quillory::host::SpeechLocaleSelection {

using namespace Qt::StringLiterals;

namespace {

// "zh_Hant_TW" and "zh-Hant-TW" both give "zh", "Hant", "TW".
QStringList parts(const QString &candidate) {
    QString normalised = candidate;
    normalised.replace(u'_', u'-');
    return normalised.split(u'-', Qt::SkipEmptyParts);
}

template <typename Mapper>
std::optional<QString> firstHit(const QStringList &candidates, Mapper map) {
    for (const QString &candidate : candidates) {
        if (auto identifier = map(candidate)) return identifier;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> chineseLocaleIdentifier(const QString &candidate) {
    QStringList lowered;
    for (const QString &part : parts(candidate)) lowered << part.toLower();
    if (lowered.isEmpty()) return std::nullopt;
    if (lowered.front() == u"yue") return u"yue-CN"_s;
    if (lowered.front() != u"zh") return std::nullopt;
    // Hong Kong is tested before the script, since "zh-Hant-HK" contains both and would otherwise
    // become zh-TW.
    if (lowered.contains(u"hk"_s)) return u"zh-HK"_s;
    if (lowered.contains(u"tw"_s) || lowered.contains(u"hant"_s)) return u"zh-TW"_s;
    return u"zh-CN"_s;
}

std::optional<QString> englishLocaleIdentifier(const QString &candidate) {
    static const QStringList supportedRegions{u"AU"_s, u"CA"_s, u"GB"_s, u"IE"_s, u"IN"_s,
                                              u"NZ"_s, u"SG"_s, u"US"_s, u"ZA"_s};
    const QStringList all = parts(candidate);
    if (all.isEmpty() || all.front().toLower() != u"en") return std::nullopt;
    // Looks at every part after the language, so "en-Latn-GB" still gives en-GB. An unlisted
    // region such as "en-FR" falls through to en-US.
    for (const QString &part : all.sliced(1)) {
        if (supportedRegions.contains(part.toUpper())) return u"en-"_s + part.toUpper();
    }
    return u"en-US"_s;
}

QString localeIdentifier(const QString &preference, const QStringList &inputSourceLanguages,
                         const QString &currentLocaleIdentifier, const QStringList &preferredLanguages) {
    const QStringList systemCandidates = QStringList{currentLocaleIdentifier} + preferredLanguages;
    if (preference == u"zh") {
        return firstHit(systemCandidates, chineseLocaleIdentifier).value_or(u"zh-CN"_s);
    }
    if (preference == u"auto") {
        // Both mappers are tried on one candidate before the next, so list order decides: "fr-FR",
        // "en-GB", "zh-CN" gives en-GB.
        auto chineseOrEnglish = [](const QString &candidate) {
            auto chinese = chineseLocaleIdentifier(candidate);
            return chinese ? chinese : englishLocaleIdentifier(candidate);
        };
        return firstHit(inputSourceLanguages + systemCandidates, chineseOrEnglish).value_or(u"en-US"_s);
    }
    return firstHit(systemCandidates, englishLocaleIdentifier).value_or(u"en-US"_s);
}

}  // namespace quillory::host::SpeechLocaleSelection
