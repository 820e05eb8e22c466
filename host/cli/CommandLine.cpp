#include "CommandLine.h"

using namespace Qt::StringLiterals;

namespace quillory::host {

QTextStream &standardOutput() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &standardError() {
    static QTextStream stream(stderr);
    return stream;
}

bool parseSubcommand(QCommandLineParser &parser, const QStringList &arguments, const QString &usage) {
    if (parser.parse(QStringList{u"quillory"_s} + arguments)) return true;
    standardError() << parser.errorText() << u'\n' << usage << Qt::flush;
    return false;
}

}  // namespace quillory::host
