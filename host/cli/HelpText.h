#pragma once

#include "cli/CommandTable.h"

#include <QString>

namespace quillory::host::helpText {

// "ID", or the accepted values "en|zh|auto"; empty for a flag.
QString optionValue(const OptionSpec &option);
// "--model ID", "-h, --help".
QString optionTerm(const OptionSpec &option);
// What follows the program's name: "transcribe FILE [--model ID] …",
// "models download ID" for an action.
QString synopsis(const CommandSpec &command, const CommandSpec *action = nullptr);

// `quillory --help` and `quillory help`.
QString overview();
// `quillory help COMMAND` and `quillory COMMAND --help`.
QString command(const CommandSpec &command);
// The usage lines shown under a mistake on the command line, with the way to more help.
QString usage(const CommandSpec &command);

}  // namespace quillory::host::helpText
