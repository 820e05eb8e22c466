#include "CommandLine.h"

#include "channel/Errors.h"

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

QCoro::Task<int> runCommand(Command command, QStringList arguments) {
    try {
        co_return co_await command(std::move(arguments));
    } catch (const std::exception &) {
        standardError() << describeException(std::current_exception()) << Qt::endl;
    }
    co_return kFailure;
}

bool parseSubcommand(QCommandLineParser &parser, const QStringList &arguments, const QString &usage) {
    if (parser.parse(QStringList{u"quillory"_s} + arguments)) return true;
    standardError() << parser.errorText() << u'\n' << usage << Qt::flush;
    return false;
}

}  // namespace quillory::host
