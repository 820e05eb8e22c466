/*
 * A top-level window whose content is built at its first showing, through the setVisible override,
 * and which answers a close by hiding.
 */
#include "desktop/MainWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <utility>

namespace quillory::host {

MainWindow::MainWindow(ContentFactory makeContent, QWidget *parent)
    : QWidget(parent), m_makeContent(std::move(makeContent)) {
    setWindowTitle(QStringLiteral("Quillory"));
    setMinimumSize(minimumContentSize);
    resize(1100, 760);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void MainWindow::setVisible(bool visible) {
    if (visible && m_makeContent) {
        // Emptied before the call, so the factory runs only once. It may return null; otherwise
        // the layout makes the widget a child of this window, which then owns it.
        if (std::unique_ptr<QWidget> content = std::exchange(m_makeContent, nullptr)())
            layout()->addWidget(content.release());
    }
    QWidget::setVisible(visible);
}

void MainWindow::showInFront() {
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent *event) {
    event->ignore();
    hide();
}

}  // namespace quillory::host
