#pragma once

#include "controller/AppController.h"
#include "support/FakeHost.h"
#include "ui/RootWidget.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace quillory::test {

// The real window on the test desktop: the real controller on stores in a
// temporary folder, the scripted host on the channel, the root widget shown.
class UiFixture : public ::testing::Test {
protected:
    UiFixture();
    void TearDown() override;

    QString support() const { return m_directory.filePath(QStringLiteral("support")); }
    QString preferencesPath() const { return m_directory.filePath(QStringLiteral("config/preferences.json")); }
    QString recordings() const { return support() + QStringLiteral("/Recordings"); }

    // Before start(): what the host reports, and what is stored.
    void grant(const QString &microphone, const QString &speech, const QString &accessibility);
    void storeEntries(const QList<HistoryEntry> &entries);
    void storeOnboardingComplete();
    void storeSettings(const std::function<void(AppSettings &)> &change);
    // A WAV file in the Recordings folder.
    QString recording(const QString &name);

    // Creates the controller and the window, and waits until it has started.
    void start(AppControllerOptions options = {});
    ui::RootWidget &root() { return *m_root; }
    AppController &controller() { return *m_controller; }

    // The one visible widget of type T whose text (or object name) is `name`.
    template <typename T = QAbstractButton>
    T *find(const QString &name) const {
        T *found = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (T *candidate : top->findChildren<T *>()) {
                if (!candidate->isVisible()) continue;
                if (candidate->objectName() == name || textOf(candidate) == name) found = candidate;
            }
        }
        return found;
    }
    void click(QWidget *widget);
    // The open modal dialog of type T, once it is there.
    template <typename T>
    T *dialog() const {
        T *found = nullptr;
        waitFor([&] {
            found = qobject_cast<T *>(QApplication::activeModalWidget());
            return found != nullptr;
        });
        return found;
    }
    void waitFor(const std::function<bool()> &condition) const;
    // Saves the widget's picture under the build's screenshots folder.
    void screenshot(QWidget *widget, const QString &name);

    FakeHost host;

private:
    static QString textOf(QObject *object);

    QTemporaryDir m_directory;
    std::unique_ptr<AppController> m_controller;
    std::unique_ptr<ui::RootWidget> m_root;
};

// A history entry created at local `time` on the day `daysAgo` days before today.
HistoryEntry historyEntry(const QString &id, const QString &text, int daysAgo, QTime time,
                          CaptureKind kind = CaptureKind::dictation, std::optional<QString> audio = std::nullopt);

}  // namespace quillory::test
