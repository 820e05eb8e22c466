#include "ui/styles/StyleListModel.h"

#include <QColor>

using namespace Qt::StringLiterals;

namespace quillory::ui {

StyleListModel::StyleListModel(QObject *parent) : QAbstractListModel(parent) {}

void StyleListModel::setStyles(const QList<CleanupStyle> &styles, const QString &selectedId) {
    if (styles == m_styles && selectedId == m_selectedId) return;
    if (styles == m_styles) {
        // Only the active style moved: repaint, keep the focus where it is.
        m_selectedId = selectedId;
        if (!m_styles.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
        return;
    }
    beginResetModel();
    m_styles = styles;
    m_selectedId = selectedId;
    endResetModel();
}

int StyleListModel::rowOf(const QString &id) const {
    for (int row = 0; row < m_styles.size(); ++row) {
        if (m_styles[row].id == id) return row;
    }
    return -1;
}

int StyleListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_styles.size()); }

QVariant StyleListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CleanupStyle &style = m_styles[index.row()];
    switch (role) {
    case Qt::DisplayRole: return style.name;
    case Qt::AccessibleTextRole: return style.name + (style.id == m_selectedId ? u", active"_s : QString());
    case Qt::AccessibleDescriptionRole: return style.description;
    case DescriptionRole: return style.description;
    case PromptRole: return style.prompt;
    case ColourRole: return QColor::fromRgba(style.colorValue);
    case BuiltInRole: return style.isBuiltIn;
    case SelectedRole: return style.id == m_selectedId;
    case IdRole: return style.id;
    default: return {};
    }
}

}  // namespace quillory::ui
