#include "core/AppPaths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"quillory"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Quillory: private, on-device dictation for Linux desktops."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(application);

    QTextStream out(stdout);
    out << u"Quillory "_s << QCoreApplication::applicationVersion() << u'\n'
        << u"  history:     "_s << quillory::AppPaths::historyDatabase() << u'\n'
        << u"  models:      "_s << quillory::AppPaths::modelsDirectory() << u'\n'
        << u"  preferences: "_s << quillory::AppPaths::preferencesFile() << u'\n'
        << u"The tray and the window are not part of this build yet."_s << Qt::endl;
    return 0;
}
