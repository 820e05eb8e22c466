#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QAbstractButton;
class QFrame;
class QLabel;
class QWidget;

namespace quillory::ui {

// The window's look, in one place: the colours that carry a meaning, the one
// style sheet, and the few text roles the screens use. Widgets get their look
// from a role property the style sheet selects on, never from their own sheet.
namespace theme {

inline const QColor kAccent{0xFF416953u};  // selected, granted, finished
inline const QColor kError{0xFFB8443Cu};   // failures, destructive actions
inline const QColor kGrey{0xFF70736Fu};    // secondary text, inactive icons
inline const QColor kInfo{0xFF3F718Fu};    // informational pills and the capture banner
inline const QColor kInk{0xFF1D211Fu};
inline const QColor kCanvas{0xFFF4F3EFu};
inline const QColor kPanelBorder{0xFFE2E0D9u};
inline const QColor kTint{0xFFE8EFEAu};  // accent on white, for selected rows

// The window's style sheet; set once on the root widget.
QString styleSheet();

enum class Text { title, pageTitle, sectionTitle, headline, label, body, secondary, bold, error, caption };
// Font and colour of a text role; sizes follow the desktop's font.
void setTextRole(QLabel *label, Text role);
QLabel *label(const QString &text, Text role, QWidget *parent = nullptr);

enum class Button { filled, outlined, text, destructive, destructiveFilled };
void setButtonKind(QAbstractButton *button, Button kind);

// A white rounded panel with a light border.
QFrame *panel(QWidget *parent = nullptr);
// A small capsule with upper-case text: green for active, blue for information.
enum class Tone { accent, info, error };
QLabel *pill(const QString &text, Tone tone, QWidget *parent = nullptr);
// The product's mark: a rounded accent tile with the letter Q.
QLabel *brandMark(int size, QWidget *parent = nullptr);

enum class Icon { microphone, note, stop, play, trash, copy, check, warning, error, info, sparkle, waveform,
                  history, settings, shield, lock, keyboard, folder, download, refresh, plus, back, forward,
                  chip, bolt, clock, translate, block, power, search, storage };
// From the desktop's icon theme, else the style's own.
QIcon icon(Icon which);

// One key symbol in a small rounded box.
QLabel *keyCap(const QString &symbol, QWidget *parent = nullptr);
// A row of key caps.
QWidget *keyCaps(const QStringList &symbols, QWidget *parent = nullptr);

// A thin horizontal line.
QFrame *divider(QWidget *parent = nullptr);

}  // namespace theme
}  // namespace quillory::ui
