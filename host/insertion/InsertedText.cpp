#include "InsertedText.h"

#include "quillory/ControlCharacters.h"

#include <algorithm>

namespace quillory::host {

namespace {

bool isBlank(QChar character) { return character == u' ' || character == u'\t'; }

QString withoutBidiControls(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar character : text) {
        if (!ControlCharacters::isBidiControl(character.unicode())) kept += character;
    }
    return kept;
}

// The lines as one: each break, with the blanks around it, becomes one space;
// empty lines and breaks at either end go.
QString joinedLines(const QString &text) {
    QString joined;
    joined.reserve(text.size());
    const QStringList lines = text.split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QStringView line(lines[index]);
        if (index > 0) {
            while (!line.isEmpty() && isBlank(line.front())) line = line.sliced(1);
        }
        if (index + 1 < lines.size()) {
            while (!line.isEmpty() && isBlank(line.back())) line.chop(1);
        }
        if (line.isEmpty()) continue;
        if (!joined.isEmpty()) joined += u' ';
        joined += line;
    }
    return joined;
}

}  // namespace

InsertedText InsertedText::prepare(const QString &text, Destination destination) {
    const bool terminal = destination == Destination::terminal;
    InsertedText prepared{.text = ControlCharacters::removed(text)};
    // A carriage return or a NEL counts as the line break it stands for.
    prepared.controlsRemoved = std::any_of(text.begin(), text.end(), [terminal](QChar character) {
        const char16_t code = character.unicode();
        return (ControlCharacters::isControl(code) && code != u'\r' && code != 0x85) ||
               (terminal && ControlCharacters::isBidiControl(code));
    });
    if (terminal) {
        prepared.text = withoutBidiControls(prepared.text);
        prepared.linesJoined = prepared.text.contains(u'\n');
        if (prepared.linesJoined) prepared.text = joinedLines(prepared.text);
    }
    return prepared;
}

}  // namespace quillory::host
