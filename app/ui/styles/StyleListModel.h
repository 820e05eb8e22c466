#pragma once

#include "styles/CleanupStyle.h"

#include <QAbstractListModel>
#include <QList>

namespace quillory::ui {

// The cleanup styles in the controller's order, and which one is active.
class StyleListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { DescriptionRole = Qt::UserRole + 1, PromptRole, ColourRole, BuiltInRole, SelectedRole, IdRole };

    explicit StyleListModel(QObject *parent = nullptr);

    void setStyles(const QList<CleanupStyle> &styles, const QString &selectedId);
    const CleanupStyle &style(int row) const { return m_styles[row]; }
    // The row of a style id, or -1.
    int rowOf(const QString &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CleanupStyle> m_styles;
    QString m_selectedId;
};

}  // namespace quillory::ui
