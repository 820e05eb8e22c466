/*
 * Assembles the program and runs its event loop. runDesktopProgram claims the single instance
 * first, then builds the parts, then starts them from inside the loop. Signals tie the parts
 * together: the coordinator updates the tray, and tray commands go to the coordinator or to this
 * class, which is also the shell the coordinator is given. Quit requests go through the
 * termination handshake, which is handed the coordinator's preparation as its work before the loop
 * ends.
 */
#include "desktop/DesktopProgram.h"

#include "channel/BinaryMessenger.h"
#include "channel/MethodChannel.h"
#include "channel/NativeProtocol.h"
#include "coordinator/HostPreferences.h"
#include "coordinator/QuilloryCoordinator.h"
#include "desktop/AutostartEntry.h"
#include "desktop/MainWindow.h"
#include "desktop/PlatformSelection.h"
#include "desktop/SingleInstance.h"
#include "desktop/StatusTrayIcon.h"
#include "desktop/TerminationHandshake.h"
#include "parakeet/LocalParakeetTranscriptionService.h"
#include "platform/linux/InterruptWatcher.h"
#include "quillory/App.h"
#include "quillory/AppPaths.h"

#include <QApplication>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <chrono>
#include <csignal>

#include <malloc.h>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcDesktop, "quillory.desktop", QtInfoMsg)

// Loading the history, the settings and the models' state allocates and frees
// a few megabytes that the allocator would otherwise keep for the life of a
// program that mostly sits in the tray.
constexpr std::chrono::seconds startUpSettled{5};
}  // namespace

// Declared in the order they are built; destroyed in reverse, so the window and
// the coordinator go before the library and the backends they use.
struct DesktopProgram::Parts {
    // The messengers come first because the library and the channel are built with pointers to
    // them.
    BinaryMessenger hostMessenger;
    BinaryMessenger libraryMessenger;
    std::unique_ptr<AppLibrary> library;
    MethodChannel channel{protocol::channelName, &hostMessenger};

    // Must stay above parakeet, whose initializer reads platform.parakeetKit.
    Platform platform;
    LocalParakeetTranscriptionService parakeet;
    HostPreferences preferences{AppPaths::preferencesFile()};
    AutostartEntry autostart{QCoreApplication::applicationFilePath()};

    std::unique_ptr<QuilloryCoordinator> coordinator;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<StatusTrayIcon> tray;
    std::unique_ptr<TerminationHandshake> handshake;
    InterruptWatcher signalWatcher{{SIGTERM, SIGINT}};
    // Turns null by itself once the dialog is deleted.
    QPointer<QFileDialog> modelFileDialog;

    Parts(const LibraryFactory &createLibrary, const HostedFile &parakeetFile)
        : library(createLibrary ? createLibrary(&libraryMessenger) : std::make_unique<AppLibrary>(&libraryMessenger)),
          platform(selectPlatform(parakeetFile)),
          parakeet(platform.parakeetKit) {
        // Joined in the body, so a library factory runs while its messenger has no peer yet.
        BinaryMessenger::connectPeers(hostMessenger, libraryMessenger);
    }
};

DesktopProgram::DesktopProgram(const LibraryFactory &createLibrary, const HostedFile &parakeetFile)
    : d(std::make_unique<Parts>(createLibrary, parakeetFile)) {
    // The coordinator receives this object as its shell while window, tray and handshake are still
    // null, so its constructor must not call back into the shell.
    d->coordinator = std::make_unique<QuilloryCoordinator>(
        d->channel, d->platform,
        QuilloryCoordinator::Services{.parakeet = d->parakeet, .shell = *this, .preferences = d->preferences},
        QuilloryCoordinator::Options{.recordingsDirectory = AppPaths::recordingsDirectory()});
    // The callback runs at the window's first showing, not here. The raw library pointer holds
    // because the library is declared before the window and so outlives it.
    d->window = std::make_unique<MainWindow>([library = d->library.get()] { return library->createRootWidget(); });
    d->tray = std::make_unique<StatusTrayIcon>(d->coordinator->dictationShortcutName(),
                                               d->coordinator->noteShortcutName(), d->autostart.isEnabled());
    QuilloryCoordinator *coordinator = d->coordinator.get();
    StatusTrayIcon *tray = d->tray.get();
    connect(coordinator, &QuilloryCoordinator::recordingStateChanged, tray, &StatusTrayIcon::updateStatusIcon);
    connect(coordinator, &QuilloryCoordinator::shortcutsChanged, tray, &StatusTrayIcon::updateShortcutMenu);
    connect(tray, &StatusTrayIcon::openWindowRequested, this, &DesktopProgram::showMainWindow);
    // The menu's commands toggle, like the library's start button.
    connect(tray, &StatusTrayIcon::dictationRequested, coordinator, [coordinator] { coordinator->toggle(CaptureKind::dictation); });
    connect(tray, &StatusTrayIcon::noteRequested, coordinator, [coordinator] { coordinator->toggle(CaptureKind::note); });
    connect(tray, &StatusTrayIcon::startAtLoginToggled, this, [this](bool enabled) { d->autostart.setEnabled(enabled); });
    connect(tray, &StatusTrayIcon::quitRequested, this, &DesktopProgram::requestQuit);

    // The handshake gets the work as a function and learns through `done` that the coordinator has
    // finished.
    d->handshake = std::make_unique<TerminationHandshake>(
        [coordinator](std::function<void()> done) { coordinator->prepareForTermination(std::move(done)); });
    connect(d->handshake.get(), &TerminationHandshake::ready, this, [] { QCoreApplication::quit(); });
    connect(&d->signalWatcher, &InterruptWatcher::interrupted, this, &DesktopProgram::requestQuit);
}

// Defaulted here because unique_ptr needs the complete Parts to delete it, and the header only
// declares that type.
DesktopProgram::~DesktopProgram() = default;

void DesktopProgram::start() {
    d->library->start();
    const bool hasTray = d->tray->install();
    // Without a tray the window is the only way in, and unfinished onboarding needs it too. With a
    // tray and onboarding complete, the window stays hidden.
    if (!hasTray || !d->preferences.onboardingComplete()) showMainWindow();
    qCInfo(lcDesktop).noquote() << u"Quillory is running%1; hold %2 to dictate."_s.arg(
        hasTray ? u" in the tray"_s : QString(), d->coordinator->dictationShortcutName());
    // Hands freed heap memory back to the system five seconds after the start. With `this` as
    // context, the timer is dropped if the program is destroyed sooner.
    QTimer::singleShot(startUpSettled, this, [] { malloc_trim(0); });
}

void DesktopProgram::showMainWindow() { d->window->showInFront(); }

void DesktopProgram::requestQuit() {
    // True means the loop can end right now; otherwise the handshake's ready signal, connected in
    // the constructor, ends it later.
    if (d->handshake->requestTermination()) QCoreApplication::quit();
}

QCoro::Task<std::optional<QString>> DesktopProgram::chooseGgufModelFile() {
    // Only one import dialog at a time: rejecting the older one makes its own call end with
    // nullopt.
    if (d->modelFileDialog) d->modelFileDialog->reject();
    auto *dialog = new QFileDialog(d->window.get(), u"Import cleanup model"_s);
    d->modelFileDialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(u"GGUF model (*.gguf)"_s);
    dialog->setLabelText(QFileDialog::Accept, u"Import"_s);
    dialog->setToolTip(u"Choose the prepared Corvel Cleanup Q5_K_M GGUF file."_s);
    // The dialog deletes itself on closing and also dies with its parent window, so it is checked
    // through this pointer before its files are read.
    const QPointer<QFileDialog> guard(dialog);
    // open() returns at once, so the event loop goes on while the coroutine waits for finished.
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    if (!guard || result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

int runDesktopProgram(int argc, char *argv[], const LibraryFactory &createLibrary, const HostedFile &parakeetFile) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"quillory"_s);
    QApplication::setDesktopFileName(u"io.github.quillory.Quillory"_s);  // packaging/'s desktop entry
    QApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
    // The program lives on in the tray, so a closed window must not end the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(StatusTrayIcon::statusImage(false));

    SingleInstance instance(SingleInstance::socketPath(AppPaths::supportDirectory()));
    try {
        // Claimed before DesktopProgram exists, so a second start returns 0 without building a
        // library or any backend. A claim that throws is logged and returns 1.
        if (instance.claim() == SingleInstance::Claim::alreadyRunning) {
            qCInfo(lcDesktop) << "Quillory is already running; its window is shown.";
            return 0;
        }
    } catch (const std::exception &error) {
        qCCritical(lcDesktop).noquote() << QString::fromUtf8(error.what());
        return 1;
    }

    // Declared after `instance`, so it is destroyed first and the claim is held until the
    // program's parts are gone.
    DesktopProgram program(createLibrary, parakeetFile);
    // Connecting after the claim loses no activation, because new connections are reported by the
    // event loop, which is not running yet.
    QObject::connect(&instance, &SingleInstance::activationRequested, &program, &DesktopProgram::showMainWindow);
    // The zero timer puts start() into the loop's first round, so a quit() called from it takes
    // effect; before exec() it would do nothing.
    QTimer::singleShot(0, &program, [&program] { program.start(); });
    return QApplication::exec();
}

}  // namespace quillory::host
