#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace quillory::host {

MainWindow::MainWindow(std::unique_ptr<QWidget> content, QWidget *parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Quillory"));
    setMinimumSize(minimumContentSize);
    resize(1100, 760);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) layout->addWidget(content.release());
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
