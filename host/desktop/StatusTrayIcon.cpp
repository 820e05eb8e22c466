/*
 * Builds a context menu and a tray icon and turns clicks on them into signals, leaving the actions
 * themselves to whoever is connected. The constructor prepares both but leaves the icon hidden
 * until install() finds a tray. Later calls change them in place: updateStatusIcon() swaps image
 * and tool tip together, and updateShortcutMenu() rewrites the titles of the two capture actions.
 */
#include "desktop/StatusTrayIcon.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

// The shortcut label is plain text after the title, so the menu shows the shortcut without Qt
// binding a key to the action.
const QString separator = u"    "_s;

}  // namespace

StatusTrayIcon::StatusTrayIcon(const QString &dictationLabel, const QString &noteLabel, bool startsAtLogin,
                               QObject *parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_tray(std::make_unique<QSystemTrayIcon>()) {
    connect(m_menu->addAction(tr("Open Quillory")), &QAction::triggered, this, &StatusTrayIcon::openWindowRequested);
    m_menu->addSeparator();
    m_dictation = m_menu->addAction(QString());
    connect(m_dictation, &QAction::triggered, this, &StatusTrayIcon::dictationRequested);
    m_note = m_menu->addAction(QString());
    connect(m_note, &QAction::triggered, this, &StatusTrayIcon::noteRequested);
    // Comes after both actions exist: updateShortcutMenu() passes over a null action, and the
    // titles would stay empty.
    updateShortcutMenu(dictationLabel, noteLabel);
    m_menu->addSeparator();
    QAction *login = m_menu->addAction(tr("Start Quillory at Login"));
    login->setCheckable(true);
    login->setChecked(startsAtLogin);
    // Connected after setChecked(), so that setting the initial state does not emit
    // startAtLoginToggled.
    connect(login, &QAction::toggled, this, &StatusTrayIcon::startAtLoginToggled);
    QAction *quit = m_menu->addAction(tr("Quit Quillory"));
    quit->setShortcut(QKeySequence(u"Ctrl+Q"_s));
    connect(quit, &QAction::triggered, this, &StatusTrayIcon::quitRequested);

    m_tray->setToolTip(u"Quillory"_s);
    m_tray->setIcon(statusImage(false));
    // The tray icon does not take ownership of the menu; m_tray is declared after m_menu and is
    // therefore destroyed before it.
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is a plain click; other reasons, such as a request for the context menu, do not
        // open the window.
        if (reason == QSystemTrayIcon::Trigger) Q_EMIT openWindowRequested();
    });
}

StatusTrayIcon::~StatusTrayIcon() = default;

bool StatusTrayIcon::install() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    m_tray->show();
    return true;
}

QString StatusTrayIcon::toolTip() const { return m_tray->toolTip(); }

void StatusTrayIcon::updateStatusIcon(bool recording) {
    m_recording = recording;
    m_tray->setIcon(statusImage(recording));
    m_tray->setToolTip(recording ? tr("Quillory is recording") : u"Quillory"_s);
}

void StatusTrayIcon::updateShortcutMenu(const QString &dictationLabel, const QString &noteLabel) {
    if (m_dictation) m_dictation->setText(tr("Start Dictation") + separator + dictationLabel);
    if (m_note) m_note->setText(tr("New Voice Note") + separator + noteLabel);
}

QIcon StatusTrayIcon::statusImage(bool recording) {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(recording ? QColor(255, 59, 48) : QColor(60, 60, 67));
        painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
        painter.setBrush(Qt::white);
        if (recording) {
            painter.drawEllipse(QRectF(size * 0.3, size * 0.3, size * 0.4, size * 0.4));
        } else {
            const double heights[] = {0.25, 0.5, 0.35, 0.55, 0.3};
            const double bar = size / 11.0;
            // At size 22 a bar is 2 wide and the next starts 3 further on, so the five run from
            // 4.4 to 18.4. The second is 11 high and starts at 5.5, which centres it.
            for (int i = 0; i < 5; ++i) {
                const double height = heights[i] * size;
                painter.drawRoundedRect(QRectF(size * 0.2 + i * bar * 1.5, (size - height) / 2, bar, height), bar / 2,
                                        bar / 2);
            }
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace quillory::host
