#pragma once

// Runs the real `quillory` program for the command-line tests.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace quillory::test {

struct CommandOutcome {
    int code = -1;
    QString output;
    QString errors;
};

// The environment of a quillory that keeps its data and configuration in `directory`.
inline QProcessEnvironment quilloryEnvironment(const QString &directory) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLORY_DATA_DIR"), directory);
    environment.insert(QStringLiteral("QUILLORY_CONFIG_DIR"), directory + QStringLiteral("/config"));
    return environment;
}

// Runs `quillory ARGUMENTS` to its end with `input` on its standard input.
inline CommandOutcome runQuillory(const QStringList &arguments, const QProcessEnvironment &environment,
                                  const QByteArray &input = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUILLORY_PATH), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(180'000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace quillory::test
