// Writes the manual page and the shell completions from the command table:
//   quillory_cli_docs DIRECTORY VERSION DATE
// gives DIRECTORY/quillory.1, DIRECTORY/bash/quillory and DIRECTORY/zsh/_quillory.
#include "cli/ManPage.h"
#include "cli/ShellCompletion.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

namespace {

bool write(const QString &path, const QString &text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0 && file.flush();
}

}  // namespace

int main(int argc, char *argv[]) {
    if (argc != 4) {
        std::fputs("usage: quillory_cli_docs DIRECTORY VERSION DATE\n", stderr);
        return 2;
    }
    const QString directory = QString::fromLocal8Bit(argv[1]);
    const QString version = QString::fromLocal8Bit(argv[2]);
    const QString date = QString::fromLocal8Bit(argv[3]);
    using namespace quillory::host;
    const bool written = write(directory + QStringLiteral("/quillory.1"), manPage(version, date))
                         && write(directory + QStringLiteral("/bash/quillory"), shellCompletion::bash())
                         && write(directory + QStringLiteral("/zsh/_quillory"), shellCompletion::zsh());
    if (!written) std::fprintf(stderr, "quillory_cli_docs: cannot write into %s\n", argv[1]);
    return written ? 0 : 1;
}
