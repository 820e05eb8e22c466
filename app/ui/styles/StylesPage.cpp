#include "ui/styles/StylesPage.h"

#include "controller/AppController.h"
#include "ui/Detached.h"
#include "ui/Theme.h"
#include "ui/styles/StyleEditorDialog.h"
#include "ui/styles/StyleListModel.h"
#include "ui/styles/StyleRowDelegate.h"
#include "ui/workspace/PageHeader.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

namespace {

// The column titles, aligned with the rows' columns.
class StyleTableHeader : public QWidget {
public:
    explicit StyleTableHeader(QWidget *parent) : QWidget(parent) {
        for (const QString &title :
             {StylesPage::tr("STYLE"), StylesPage::tr("DESCRIPTION"), StylesPage::tr("INSTRUCTIONS")}) {
            m_titles << theme::label(title, theme::Text::label, this);
        }
        setMinimumHeight(m_titles[0]->sizeHint().height() + 12);
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        const QList<int> x = StyleRowDelegate::columns(width());
        for (int index = 0; index < 3; ++index) {
            m_titles[index]->setGeometry(x[index], 6, x[index + 1] - x[index], m_titles[index]->sizeHint().height());
        }
    }

private:
    QList<QLabel *> m_titles;
};

}  // namespace

StylesPage::StylesPage(AppController &controller, QWidget *parent) : QWidget(parent), m_controller(controller) {
    setObjectName(u"stylesPage"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 24);
    layout->setSpacing(16);
    auto *header = new PageHeader(tr("ON-DEVICE CLEANUP"), tr("Cleanup styles"), this);
    header->setSubtitle(tr("Choose how transcripts are polished after dictation and notes."));
    m_new = new QPushButton(theme::icon(theme::Icon::plus), tr("New style"), this);
    m_new->setObjectName(u"newStyle"_s);
    theme::setButtonKind(m_new, theme::Button::filled);
    m_new->setMinimumHeight(44);
    header->addControl(m_new);
    layout->addWidget(header);

    QFrame *table = theme::panel(this);
    auto *tableLayout = new QVBoxLayout(table);
    tableLayout->setContentsMargins(1, 8, 1, 1);
    tableLayout->setSpacing(0);
    tableLayout->addWidget(new StyleTableHeader(table));
    tableLayout->addWidget(theme::divider(table));
    m_list = new QListView(table);
    m_list->setObjectName(u"styleList"_s);
    m_list->setAccessibleName(tr("Cleanup styles"));
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setCursor(Qt::PointingHandCursor);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    m_model = new StyleListModel(this);
    m_list->setModel(m_model);
    m_delegate = new StyleRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    tableLayout->addWidget(m_list, 1);
    layout->addWidget(table, 1);

    connect(m_new, &QPushButton::clicked, this, [this] { showStyleDialog(std::nullopt); });
    connect(m_delegate, &StyleRowDelegate::clicked, this,
            [this](const QModelIndex &index, StyleRowDelegate::Button button) {
                const CleanupStyle style = m_model->style(index.row());
                switch (button) {
                case StyleRowDelegate::Button::use:
                    startAction(m_controller.selectStyle(style.id), "Selecting a style failed:");
                    break;
                case StyleRowDelegate::Button::edit: showStyleDialog(style); break;
                case StyleRowDelegate::Button::remove:
                    startAction(m_controller.deleteStyle(style), "Deleting a style failed:");
                    break;
                }
            });
    // The row's buttons from the keyboard: Enter uses, E edits, Delete deletes.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        Q_EMIT m_delegate->clicked(index, StyleRowDelegate::Button::use);
    });
    const auto onCurrent = [this](QKeySequence keys, StyleRowDelegate::Button button) {
        auto *shortcut = new QShortcut(keys, m_list, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, button] {
            const QModelIndex index = m_list->currentIndex();
            if (!index.isValid()) return;
            if (button == StyleRowDelegate::Button::remove && index.data(StyleListModel::BuiltInRole).toBool()) return;
            Q_EMIT m_delegate->clicked(index, button);
        });
    };
    onCurrent(QKeySequence(Qt::Key_E), StyleRowDelegate::Button::edit);
    onCurrent(QKeySequence(Qt::Key_Delete), StyleRowDelegate::Button::remove);

    connect(&m_controller, &AppController::changed, this, &StylesPage::update);
    update();
}

void StylesPage::update() { m_model->setStyles(m_controller.styles(), m_controller.settings().selectedStyleId); }

void StylesPage::showStyleDialog(std::optional<CleanupStyle> style) {
    const bool select = !style.has_value();
    auto *dialog = new StyleEditorDialog(std::move(style), m_controller.styles(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, select] {
        if (const std::optional<CleanupStyle> result = dialog->result()) {
            startAction(m_controller.saveStyle(*result, select), "Saving a style failed:");
        }
    });
    dialog->open();
}

}  // namespace quillory::ui
