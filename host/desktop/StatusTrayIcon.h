#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace quillory::host {

// The tray item and its menu: open the window, start a dictation or a voice
// note (their shortcuts in the titles), start at login, quit. Where the desktop
// has no tray the item simply never shows; the window is the way in then.
class StatusTrayIcon : public QObject {
    Q_OBJECT
public:
    StatusTrayIcon(const QString &dictationLabel, const QString &noteLabel, bool startsAtLogin,
                   QObject *parent = nullptr);
    ~StatusTrayIcon() override;

    // Shows the item when the desktop has a tray; true when it does.
    bool install();
    void updateStatusIcon(bool recording);
    void updateShortcutMenu(const QString &dictationLabel, const QString &noteLabel);

    QMenu &menu() { return *m_menu; }
    QString toolTip() const;
    bool showsRecording() const { return m_recording; }

    // A round badge with a sound wave, red while recording.
    static QIcon statusImage(bool recording);

Q_SIGNALS:
    void openWindowRequested();
    void dictationRequested();
    void noteRequested();
    void startAtLoginToggled(bool enabled);
    void quitRequested();

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QPointer<QAction> m_dictation;
    QPointer<QAction> m_note;
    bool m_recording = false;
};

}  // namespace quillory::host
