#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace quillory::test {

// Sets this process's environment variables until it goes, then puts back what
// they were. An empty value unsets the variable.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment() {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value()) {
                qputenv(it.key().constData(), *it.value());
            } else {
                qunsetenv(it.key().constData());
            }
        }
    }

    void set(const QByteArray &name, const QString &value) {
        if (!m_saved.contains(name)) {
            m_saved.insert(name, qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData()))
                                                                             : std::nullopt);
        }
        if (value.isEmpty()) {
            qunsetenv(name.constData());
        } else {
            qputenv(name.constData(), value.toLocal8Bit());
        }
    }

private:
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

}  // namespace quillory::test
