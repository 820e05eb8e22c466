#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

// Runs one benchmark command on a Qt event loop and exits with its code: the
// command gets the arguments after the program name; a failure prints its text
// and exits with 1.
int runBenchmark(int argc, char *argv[], QCoro::Task<int> (*command)(QStringList));
