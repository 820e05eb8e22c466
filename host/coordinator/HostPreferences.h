#pragma once

#include <QString>

namespace quillory::host {

// The two values the program reads from the shared preferences file: its own
// "showTranscriptVersionChooser" (no screen sets it) and the library's
// onboarding flag. Read anew on every question; a missing or malformed file,
// or a value that is not a boolean, reads as false.
class HostPreferences {
public:
    explicit HostPreferences(QString preferencesFile);

    bool showTranscriptVersionChooser() const;
    bool onboardingComplete() const;

private:
    bool readBoolean(const QString &key) const;

    QString m_file;
};

}  // namespace quillory::host
