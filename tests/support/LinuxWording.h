#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace quillory::test {

// What a Linux user must never read: a Mac, macOS, Apple (also in an id such as
// "apple-speech" that leaked onto the screen), Finder, the menu bar, the Mac's
// settings program, Core ML, or the Mac's modifier symbols.
inline QString macWordingIn(const QString &text) {
    static const QRegularExpression mac(
        QStringLiteral(R"(\bMac(Book|OS)?\b|\bmacOS\b|\bApple\b|\bFinder\b|menu bar|System Settings|Core ML|[⌘⌥⌃⇧])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = mac.match(text);
    return match.hasMatch() ? match.captured() : QString();
}

// Fails the test for every text that speaks of a Mac, naming `where` it was.
inline void expectLinuxWording(const QStringList &texts, const std::string &where) {
    for (const QString &text : texts) {
        const QString found = macWordingIn(text);
        EXPECT_TRUE(found.isEmpty()) << where << " shows \"" << found.toStdString() << "\" in: " << text.toStdString();
    }
}

}  // namespace quillory::test
