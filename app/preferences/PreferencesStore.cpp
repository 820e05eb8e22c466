#include "PreferencesStore.h"

#include "quillory/Background.h"
#include "channel/Errors.h"
#include "io/AtomicFile.h"
#include "io/JsonReader.h"
#include "styles/CleanupPrompts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThreadPool>

#include <map>

namespace quillory {

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

Q_LOGGING_CATEGORY(lcPreferences, "quillory.preferences", QtInfoMsg)

namespace {

const QString kRequireOnDeviceSpeech = u"require_on_device_speech"_s;
const QString kAutomaticallyPaste = u"automatically_paste"_s;
const QString kKeepAudio = u"keep_audio"_s;
const QString kSelectedStyle = u"selected_style"_s;
const QString kCleanupModel = u"cleanup_model"_s;
const QString kTranscriptionModel = u"transcription_model"_s;
const QString kTranscriptionLanguage = u"transcription_language"_s;
const QString kCustomStyles = u"custom_styles"_s;
const QString kOnboardingComplete = u"onboarding_complete"_s;

struct ShortcutKeys {
    QString keyCode;
    QString modifiers;
    QString label;
};
const ShortcutKeys kDictationKeys{u"dictation_shortcut_key_code"_s, u"dictation_shortcut_modifiers"_s,
                                  u"dictation_shortcut_label"_s};
const ShortcutKeys kNoteKeys{u"note_shortcut_key_code"_s, u"note_shortcut_modifiers"_s, u"note_shortcut_label"_s};

// The stored values go through the binding's own rule, which also refuses
// numbers outside the int range.
ShortcutBinding loadShortcut(const PreferencesFile::Snapshot &stored, const ShortcutKeys &keys,
                             const ShortcutBinding &fallback) {
    const auto asValue = [](const auto &read) { return read ? Value(*read) : Value(); };
    const ValueMap map{
        {protocol::key::keyCode, asValue(stored.intValue(keys.keyCode))},
        {protocol::key::modifiers, asValue(stored.intValue(keys.modifiers))},
        {protocol::key::keyLabel, asValue(stored.textValue(keys.label))},
    };
    return ShortcutBinding::fromMap(map, fallback);
}

bool sameStyleContent(const CleanupStyle &a, const CleanupStyle &b) {
    return a.name == b.name && a.description == b.description && a.prompt == b.prompt
           && a.colorValue == b.colorValue;
}

}  // namespace

PreferencesStore::PreferencesStore(QString preferencesPath, QString defaultTranscriptionModelId)
    : m_file(std::move(preferencesPath), u"app."_s),
      m_defaultTranscriptionModelId(std::move(defaultTranscriptionModelId)) {}

QCoro::Task<AppSettings> PreferencesStore::loadSettings() {
    const QString defaultTranscriptionModelId = m_defaultTranscriptionModelId;
    const PreferencesFile::Snapshot stored = co_await m_file.read();
    const AppSettings defaults;
    AppSettings settings;
    settings.requireOnDeviceSpeech = stored.boolValue(kRequireOnDeviceSpeech).value_or(defaults.requireOnDeviceSpeech);
    settings.automaticallyPaste = stored.boolValue(kAutomaticallyPaste).value_or(defaults.automaticallyPaste);
    settings.keepAudio = stored.boolValue(kKeepAudio).value_or(defaults.keepAudio);
    settings.selectedStyleId = stored.textValue(kSelectedStyle).value_or(defaults.selectedStyleId);
    settings.cleanupModelId = stored.textValue(kCleanupModel).value_or(defaults.cleanupModelId);
    settings.transcriptionModelId = stored.textValue(kTranscriptionModel).value_or(defaultTranscriptionModelId);
    const QString language = stored.textValue(kTranscriptionLanguage).value_or(defaults.transcriptionLanguage);
    settings.transcriptionLanguage =
        (language == u"en" || language == u"zh" || language == u"auto") ? language : u"en"_s;
    settings.dictationShortcut = loadShortcut(stored, kDictationKeys, ShortcutBinding::defaultDictation());
    settings.noteShortcut = loadShortcut(stored, kNoteKeys, ShortcutBinding::defaultNote());
    co_return settings;
}

QCoro::Task<> PreferencesStore::saveSettings(AppSettings settings) {
    ValueMap values{
        {kRequireOnDeviceSpeech, settings.requireOnDeviceSpeech},
        {kAutomaticallyPaste, settings.automaticallyPaste},
        {kKeepAudio, settings.keepAudio},
        {kSelectedStyle, settings.selectedStyleId},
        {kCleanupModel, settings.cleanupModelId},
        {kTranscriptionModel, settings.transcriptionModelId},
        {kTranscriptionLanguage, settings.transcriptionLanguage},
        {kDictationKeys.keyCode, settings.dictationShortcut.keyCode},
        {kDictationKeys.modifiers, settings.dictationShortcut.modifiers},
        {kDictationKeys.label, settings.dictationShortcut.keyLabel},
        {kNoteKeys.keyCode, settings.noteShortcut.keyCode},
        {kNoteKeys.modifiers, settings.noteShortcut.modifiers},
        {kNoteKeys.label, settings.noteShortcut.keyLabel},
    };
    co_await m_file.write(std::move(values));
}

QCoro::Task<QList<CleanupStyle>> PreferencesStore::loadStyles() {
    const PreferencesFile::Snapshot stored = co_await m_file.read();
    std::optional<QString> storedJson;
    try {
        storedJson = stored.textValue(kCustomStyles);
    } catch (const std::exception &) {
        // A damaged list never fails loading; the built-in styles stand in for it.
    }
    co_return storedJson ? mergeStoredStyles(*storedJson) : builtInCleanupStyles();
}

QCoro::Task<> PreferencesStore::saveStyles(QList<CleanupStyle> styles) {
    const PreferencesFile::Snapshot stored = co_await m_file.read();
    const std::optional<QString> storedJson = stored.json(kCustomStyles);
    std::optional<QString> storedText;
    try {
        storedText = stored.textValue(kCustomStyles);
    } catch (const std::exception &) {
        // Not a text at all: damaged, backed up below.
    }
    if (storedJson && (!storedText || isDamagedStyleList(*storedText))) {
        // The user's styles may still be in there: never overwrite them unkept.
        const QString backup = QFileInfo(m_file.path()).absolutePath() + u"/custom-styles-backup-"_s
                               + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'HHmmss'Z'"_s) + u".json"_s;
        auto keep = [backup, content = storedText.value_or(*storedJson)] {
            writeFileAtomically(backup, content.toUtf8());
        };
        co_await runInBackground(QThreadPool::globalInstance(), std::move(keep));
        qCWarning(lcPreferences).noquote() << u"The stored style list was damaged; it was kept in "_s + backup;
    }
    ValueMap values{{kCustomStyles, encodeStylesToStore(styles)}};
    co_await m_file.write(std::move(values));
}

QCoro::Task<bool> PreferencesStore::onboardingComplete() {
    const PreferencesFile::Snapshot stored = co_await m_file.read();
    co_return stored.boolValue(kOnboardingComplete).value_or(false);
}

QCoro::Task<> PreferencesStore::setOnboardingComplete() {
    ValueMap values{{kOnboardingComplete, true}};
    co_await m_file.write(std::move(values));
}

namespace {

// The stored list's elements; nothing when the text is no JSON list.
std::optional<ordered_json> decodeStyleList(const QString &storedJson) {
    try {
        ordered_json decoded = JsonReader::parse(storedJson.toUtf8());
        if (decoded.is_array()) return decoded;
    } catch (const FormatException &) {
        // not JSON at all
    }
    return std::nullopt;
}

}  // namespace

bool PreferencesStore::isDamagedStyleList(const QString &storedJson) {
    const auto decoded = decodeStyleList(storedJson);
    if (!decoded) return true;
    for (const ordered_json &element : *decoded) {
        try {
            CleanupStyle::fromJson(element);
        } catch (const std::exception &) {
            return true;
        }
    }
    return false;
}

QList<CleanupStyle> PreferencesStore::mergeStoredStyles(const QString &storedJson) {
    const auto decoded = decodeStyleList(storedJson);
    if (!decoded) return builtInCleanupStyles();

    std::map<QString, CleanupStyle> overrides;
    QList<CleanupStyle> custom;
    for (const ordered_json &element : *decoded) {
        CleanupStyle style;
        try {
            style = CleanupStyle::fromJson(element);
        } catch (const std::exception &) {
            continue;  // one damaged style must not hide the others
        }
        if (findBuiltInCleanupStyle(style.id)) {
            style.isBuiltIn = true;
            overrides.insert_or_assign(style.id, std::move(style));
        } else if (!style.isBuiltIn) {
            custom.append(std::move(style));
        }
    }
    QList<CleanupStyle> styles;
    for (const CleanupStyle &builtIn : builtInCleanupStyles()) {
        const auto override = overrides.find(builtIn.id);
        styles.append(override != overrides.end() ? override->second : builtIn);
    }
    return styles + custom;
}

QString PreferencesStore::encodeStylesToStore(const QList<CleanupStyle> &styles) {
    ordered_json stored = ordered_json::array();
    for (const CleanupStyle &style : styles) {
        const CleanupStyle *builtIn = findBuiltInCleanupStyle(style.id);
        const bool keep = builtIn ? !sameStyleContent(style, *builtIn) : !style.isBuiltIn;
        if (keep) stored.push_back(style.toJson());
    }
    return QString::fromStdString(stored.dump());
}

}  // namespace quillory
