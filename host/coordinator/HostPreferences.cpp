#include "HostPreferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillory::host {

HostPreferences::HostPreferences(QString preferencesFile) : m_file(std::move(preferencesFile)) {}

bool HostPreferences::showTranscriptVersionChooser() const {
    return readBoolean(QStringLiteral("showTranscriptVersionChooser"));
}

// The library files its keys under the "app." namespace.
bool HostPreferences::onboardingComplete() const { return readBoolean(QStringLiteral("app.onboarding_complete")); }

bool HostPreferences::readBoolean(const QString &key) const {
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QJsonValue value = QJsonDocument::fromJson(file.readAll()).object().value(key);
    return value.isBool() && value.toBool();
}

}  // namespace quillory::host
