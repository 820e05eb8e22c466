#include "ui/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace quillory::ui::theme {

namespace {

QString css(const QColor &colour) { return colour.name(QColor::HexRgb); }

// Re-reads the style sheet after a role property changed.
void repolish(QWidget *widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace

QString styleSheet() {
    return uR"(
QWidget#quilloryRoot, QWidget[role="canvas"] { background: %1; color: %2; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QFrame[role="panel"] { background: white; border: 1px solid %3; border-radius: 14px; }
QFrame[role="panel"][tone="accent"] { background: %6; border-color: %4; }
QFrame[role="panel"][tone="error"] { border-color: %5; }
QFrame[role="divider"] { background: %3; border: none; min-height: 1px; max-height: 1px; }
QFrame[role="stepBar"] { background: #D5D6D2; border-radius: 3px; border: none; }
QFrame[role="stepBar"][tone="accent"] { background: %4; }
QFrame[role="sidebar"] { background: #ECEBE5; border: none; border-right: 1px solid %3; }
QLabel { background: transparent; border: none; }
QLabel[role="brand"] { background: %4; color: white; border-radius: 9px; }
QLabel[text-role="secondary"], QLabel[text-role="label"], QLabel[text-role="caption"] { color: %7; }
QLabel[text-role="error"] { color: %5; }
QLabel[text-role="label"][tone="accent"] { color: %4; }
QLabel[role="pill"] { border-radius: 9px; padding: 2px 8px; }
QLabel[role="pill"][tone="accent"] { background: rgba(65, 105, 83, 36); color: %4; }
QLabel[role="pill"][tone="info"] { background: rgba(63, 113, 143, 36); color: #3F718F; }
QLabel[role="pill"][tone="error"] { background: rgba(184, 68, 60, 36); color: %5; }
QLabel[role="keycap"] { background: white; border: 1px solid %3; border-bottom-width: 2px; border-radius: 6px;
                        min-width: 22px; min-height: 22px; padding: 2px 6px; font-weight: 600; }
QPushButton { border-radius: 10px; padding: 7px 14px; border: 1px solid %3; background: white; color: %2; }
QPushButton:focus { border: 2px solid %4; }
QPushButton:disabled { color: #A5A7A3; border-color: #E6E5E0; }
QPushButton[kind="filled"] { background: %4; border-color: %4; color: white; font-weight: 600; }
QPushButton[kind="filled"]:hover { background: #4B7A60; }
QPushButton[kind="filled"]:focus { border: 2px solid %2; }
QPushButton[kind="filled"]:disabled { background: #AFC1B6; border-color: #AFC1B6; color: #F4F3EF; }
QPushButton[kind="outlined"]:hover { background: %6; }
QPushButton[kind="text"] { border: none; background: transparent; color: %4; font-weight: 600; padding: 6px 10px; }
QPushButton[kind="text"]:focus { border: 1px solid %4; }
QPushButton[kind="destructive"] { color: %5; border-color: %5; }
QPushButton[kind="destructive"]:hover { background: #F7E8E6; }
QPushButton[kind="destructiveFilled"] { background: %5; border-color: %5; color: white; font-weight: 600; }
QPushButton[role="nav"] { text-align: left; border: none; border-radius: 10px; padding: 9px 12px; background: transparent; }
QPushButton[role="nav"]:hover { background: #E2E1DA; }
QPushButton[role="nav"]:checked { background: %6; font-weight: 700; color: %2; }
QPushButton[role="nav"]:focus { border: 1px solid %4; }
QToolButton { border: none; border-radius: 8px; padding: 4px; background: transparent; }
QToolButton:hover { background: %6; }
QToolButton:focus { border: 1px solid %4; }
QLineEdit, QPlainTextEdit, QComboBox { background: white; border: 1px solid %3; border-radius: 10px; padding: 7px 10px; }
QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 2px solid %4; }
QPlainTextEdit[readOnly="true"] { background: #F1F0EC; color: %7; }
QListView { background: transparent; border: none; outline: none; }
QProgressBar { border: none; background: #E3E6E2; border-radius: 2px; max-height: 4px; min-height: 4px; }
QProgressBar::chunk { background: %4; border-radius: 2px; }
QCheckBox::indicator { width: 34px; height: 18px; }
QFrame[role="banner"] { border-radius: 12px; border: none; background: #3F718F; }
QFrame[role="banner"][tone="error"] { background: %5; }
QFrame[role="banner"][tone="accent"] { background: %4; }
QFrame[role="banner"] QLabel { color: white; }
QDialog, QMessageBox { background: white; }
)"_s.arg(css(kCanvas), css(kInk), css(kPanelBorder), css(kAccent), css(kError), css(kTint), css(kGrey));
}

void setTextRole(QLabel *label, Text role) {
    QFont font = QApplication::font();
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    QString name;
    switch (role) {
    case Text::title: name = u"title"_s; font.setPointSizeF(base * 1.6); font.setWeight(QFont::Bold); break;
    case Text::pageTitle: name = u"title"_s; font.setPointSizeF(base * 2.0); font.setWeight(QFont::Bold); break;
    case Text::sectionTitle: name = u"title"_s; font.setPointSizeF(base * 1.4); font.setWeight(QFont::DemiBold); break;
    case Text::headline: name = u"title"_s; font.setPointSizeF(base * 2.6); font.setWeight(QFont::Bold); break;
    case Text::label: name = u"label"_s; font.setPointSizeF(base * 0.8); font.setWeight(QFont::Bold);
                      font.setLetterSpacing(QFont::PercentageSpacing, 108); break;
    case Text::body: name = u"body"_s; break;
    case Text::secondary: name = u"secondary"_s; font.setPointSizeF(base * 0.92); break;
    case Text::bold: name = u"bold"_s; font.setWeight(QFont::Bold); break;
    case Text::error: name = u"error"_s; font.setPointSizeF(base * 0.92); break;
    case Text::caption: name = u"caption"_s; font.setPointSizeF(base * 0.85); break;
    }
    label->setFont(font);
    label->setProperty("text-role", name);
    repolish(label);
}

QLabel *label(const QString &text, Text role, QWidget *parent) {
    auto *result = new QLabel(text, parent);
    setTextRole(result, role);
    if (role == Text::body || role == Text::secondary || role == Text::error || role == Text::caption) {
        result->setWordWrap(true);
    }
    return result;
}

void setButtonKind(QAbstractButton *button, Button kind) {
    static const char *const names[] = {"filled", "outlined", "text", "destructive", "destructiveFilled"};
    button->setProperty("kind", QString::fromLatin1(names[int(kind)]));
    button->setCursor(Qt::PointingHandCursor);
    repolish(button);
}

QFrame *panel(QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setProperty("role", u"panel"_s);
    return frame;
}

QLabel *pill(const QString &text, Tone tone, QWidget *parent) {
    static const char *const tones[] = {"accent", "info", "error"};
    auto *result = new QLabel(text.toUpper(), parent);
    result->setProperty("role", u"pill"_s);
    result->setProperty("tone", QString::fromLatin1(tones[int(tone)]));
    QFont font = QApplication::font();
    font.setPointSizeF((font.pointSizeF() > 0 ? font.pointSizeF() : 10.0) * 0.78);
    font.setWeight(QFont::Bold);
    result->setFont(font);
    result->setAlignment(Qt::AlignCenter);
    result->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return result;
}

QLabel *brandMark(int size, QWidget *parent) {
    auto *mark = new QLabel(u"Q"_s, parent);
    mark->setProperty("role", u"brand"_s);
    mark->setFixedSize(size, size);
    mark->setAlignment(Qt::AlignCenter);
    QFont font = QApplication::font();
    font.setPixelSize(size * 11 / 20);
    font.setWeight(QFont::Bold);
    mark->setFont(font);
    return mark;
}

QIcon icon(Icon which) {
    struct Source {
        const char *themeName;
        QStyle::StandardPixmap fallback;
    };
    static const Source sources[] = {
        {"audio-input-microphone", QStyle::SP_MediaVolume},  // microphone
        {"document-new", QStyle::SP_FileIcon},               // note
        {"media-playback-stop", QStyle::SP_MediaStop},       // stop
        {"media-playback-start", QStyle::SP_MediaPlay},      // play
        {"edit-delete", QStyle::SP_TrashIcon},               // trash
        {"edit-copy", QStyle::SP_FileDialogDetailedView},    // copy
        {"emblem-ok", QStyle::SP_DialogApplyButton},         // check
        {"dialog-warning", QStyle::SP_MessageBoxWarning},    // warning
        {"dialog-error", QStyle::SP_MessageBoxCritical},     // error
        {"dialog-information", QStyle::SP_MessageBoxInformation},  // info
        {"starred", QStyle::SP_DialogYesButton},             // sparkle
        {"audio-x-generic", QStyle::SP_MediaVolume},         // waveform
        {"document-open-recent", QStyle::SP_FileDialogListView},  // history
        {"preferences-system", QStyle::SP_FileDialogInfoView},    // settings
        {"security-high", QStyle::SP_VistaShield},           // shield
        {"changes-prevent", QStyle::SP_VistaShield},         // lock
        {"input-keyboard", QStyle::SP_ComputerIcon},         // keyboard
        {"folder", QStyle::SP_DirIcon},                      // folder
        {"download", QStyle::SP_ArrowDown},                  // download
        {"view-refresh", QStyle::SP_BrowserReload},          // refresh
        {"list-add", QStyle::SP_FileDialogNewFolder},        // plus
        {"go-previous", QStyle::SP_ArrowBack},               // back
        {"go-next", QStyle::SP_ArrowForward},                // forward
        {"cpu", QStyle::SP_DriveHDIcon},                     // chip
        {"system-run", QStyle::SP_CommandLink},              // bolt
        {"appointment-soon", QStyle::SP_BrowserReload},      // clock
        {"preferences-desktop-locale", QStyle::SP_FileDialogContentsView},  // translate
        {"action-unavailable", QStyle::SP_DialogCancelButton},  // block
        {"system-shutdown", QStyle::SP_TitleBarCloseButton},  // power
        {"edit-find", QStyle::SP_FileDialogContentsView},    // search
        {"drive-harddisk", QStyle::SP_DriveHDIcon},          // storage
    };
    const Source &source = sources[int(which)];
    return QIcon::fromTheme(QString::fromLatin1(source.themeName), QApplication::style()->standardIcon(source.fallback));
}

QLabel *keyCap(const QString &symbol, QWidget *parent) {
    auto *cap = new QLabel(symbol, parent);
    cap->setProperty("role", u"keycap"_s);
    cap->setAlignment(Qt::AlignCenter);
    cap->setMinimumSize(29, 29);
    return cap;
}

QWidget *keyCaps(const QStringList &symbols, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const QString &symbol : symbols) layout->addWidget(keyCap(symbol, row));
    row->setAccessibleName(symbols.join(u' '));
    return row;
}

QFrame *divider(QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setProperty("role", u"divider"_s);
    return frame;
}

}  // namespace quillory::ui::theme
