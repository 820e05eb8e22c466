#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace quillory::host {

// The program's one window: it shows the library's user interface. Closing it
// only hides it; the program goes on in the tray. The interface is built the
// first time the window is shown, so a program that starts in the tray holds
// no widgets it does not show.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<std::unique_ptr<QWidget>()>;
    static constexpr QSize minimumContentSize{980, 680};

    explicit MainWindow(ContentFactory makeContent, QWidget *parent = nullptr);

    // Brings the window up, in front and active.
    void showInFront();
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    ContentFactory m_makeContent;
};

}  // namespace quillory::host
