#pragma once

#include <QWidget>

#include <memory>

namespace quillory::host {

// The program's one window: it shows the library's user interface. Closing it
// only hides it; the program goes on in the tray.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize minimumContentSize{980, 680};

    explicit MainWindow(std::unique_ptr<QWidget> content, QWidget *parent = nullptr);

    // Brings the window up, in front and active.
    void showInFront();

protected:
    void closeEvent(QCloseEvent *event) override;
};

}  // namespace quillory::host
