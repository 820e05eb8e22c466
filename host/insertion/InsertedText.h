#pragma once

#include <QString>

namespace quillory::host {

// A dictation as it goes into another application. Its text comes from a
// recognizer or a model, outside input that must steer nothing: control
// characters never reach the application (tab and line feed do). A terminal
// takes each line break as Enter, so a second line would run as a command, and
// a bidi override can hide what a line says: into a terminal the text goes
// without bidi controls, on one line.
struct InsertedText {
    enum class Destination { field, terminal };

    QString text;
    bool controlsRemoved = false;  // control characters (or, into a terminal, bidi controls) were left out
    bool linesJoined = false;      // line breaks became spaces

    static InsertedText prepare(const QString &text, Destination destination);
};

}  // namespace quillory::host
