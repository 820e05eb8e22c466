// A window with one text field, for pasting into from the tests: prints
// "window <id>" once shown, "active 1|0" when it gains or loses the keyboard
// focus, and "text <base64 of UTF-8>" after every change of its text.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Text field"));
    auto *field = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    window.resize(400, 80);
    QObject::connect(field, &QLineEdit::textChanged, &window, [](const QString &text) {
        std::printf("text %s\n", text.toUtf8().toBase64().constData());
        std::fflush(stdout);
    });
    QObject::connect(&application, &QGuiApplication::focusWindowChanged, &window, [](QWindow *focused) {
        std::printf("active %d\n", focused ? 1 : 0);
        std::fflush(stdout);
    });
    window.show();
    field->setFocus();
    QTimer::singleShot(0, &window, [&window] {
        std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
    });
    return application.exec();
}
