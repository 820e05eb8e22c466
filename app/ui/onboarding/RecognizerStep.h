#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quillory {
class AppController;
}

namespace quillory::ui {

// The onboarding's choice of recognizer: Parakeet, recommended, downloaded
// here with its progress (a stopped download resumes) and selected once it is
// in place; PocketSphinx, there at once but rough, or the Debian package that
// holds its model when that is missing.
class RecognizerStep : public QWidget {
    Q_OBJECT

public:
    explicit RecognizerStep(AppController &controller, QWidget *parent = nullptr);

    // The control a keyboard user meets first: Parakeet's download or its Use
    // button while either is there; else nothing.
    QWidget *firstAction() const;
    // Whether the chosen recognizer can transcribe now (or will, once the
    // running download ends).
    bool hasRecognizer() const;

    QPushButton *parakeetButton() const { return m_parakeetAction; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *pocketSphinxButton() const { return m_pocketSphinxAction; }
    QProgressBar *progressBar() const { return m_progress; }

    void update();

private:
    QWidget *buildParakeet();
    QWidget *buildPocketSphinx();
    void useRecognizer(const QString &modelId);

    AppController &m_controller;
    QLabel *m_parakeetState = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressCaption = nullptr;
    QPushButton *m_parakeetAction = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_parakeetSelected = nullptr;
    QLabel *m_pocketSphinxState = nullptr;
    QPushButton *m_pocketSphinxAction = nullptr;
    QLabel *m_pocketSphinxSelected = nullptr;
    QLabel *m_error = nullptr;
};

}  // namespace quillory::ui
