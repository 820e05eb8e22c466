#pragma once

#include <QString>

namespace quillory::host {

// Whether a proposed shortcut may be used, and if not, why.
class ShortcutValidation {
public:
    static ShortcutValidation accepted() { return ShortcutValidation(QString()); }
    static ShortcutValidation rejected(QString message) { return ShortcutValidation(std::move(message)); }

    bool isAccepted() const { return m_message.isNull(); }
    // The user-facing reason; empty when accepted.
    QString message() const { return m_message; }

private:
    explicit ShortcutValidation(QString message) : m_message(std::move(message)) {}
    QString m_message;
};

}  // namespace quillory::host
