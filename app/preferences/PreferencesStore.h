#pragma once

#include "channel/NativeProtocol.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesFile.h"
#include "styles/CleanupStyle.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace quillory {

// The user's settings, styles and onboarding flag in the preferences file, under
// keys prefixed "app.". Keeps no cache: every operation reads or writes the file.
class PreferencesStore {
public:
    explicit PreferencesStore(QString preferencesPath,
                              QString defaultTranscriptionModelId = protocol::id::systemSpeechModel);

    // The transcription model used when none was ever saved.
    void setDefaultTranscriptionModelId(QString modelId) { m_defaultTranscriptionModelId = std::move(modelId); }

    // Fails when a stored value has the wrong type or the file is damaged.
    QCoro::Task<AppSettings> loadSettings();
    QCoro::Task<> saveSettings(AppSettings settings);

    // The built-in styles (with the user's overrides) in built-in order, then the
    // user's own styles. A stored element that does not convert is skipped; a
    // stored list that does not parse at all reads as the built-in styles.
    QCoro::Task<QList<CleanupStyle>> loadStyles();
    // Stores only the user's own styles and the built-in styles whose content
    // changed. A stored list that was damaged is first copied into a backup file
    // beside the preferences ("custom-styles-backup-<UTC time>.json").
    QCoro::Task<> saveStyles(QList<CleanupStyle> styles);

    QCoro::Task<bool> onboardingComplete();
    QCoro::Task<> setOnboardingComplete();

    // The style list that "custom_styles" describes (pure; for tests and tools).
    static QList<CleanupStyle> mergeStoredStyles(const QString &storedJson);
    // The stored list holds something the styles' reading has to skip.
    static bool isDamagedStyleList(const QString &storedJson);
    // The "custom_styles" text for a style list.
    static QString encodeStylesToStore(const QList<CleanupStyle> &styles);

private:
    PreferencesFile m_file;
    QString m_defaultTranscriptionModelId;
};

}  // namespace quillory
