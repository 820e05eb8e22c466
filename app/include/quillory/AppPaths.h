#pragma once

#include <QString>

namespace quillory {

// Where Quillory keeps its files. QUILLORY_DATA_DIR and QUILLORY_CONFIG_DIR
// override the XDG locations (tests, portable installs).
namespace AppPaths {

// $XDG_DATA_HOME/Quillory, by default ~/.local/share/Quillory
QString supportDirectory();
// $XDG_CONFIG_HOME/Quillory, by default ~/.config/Quillory
QString configDirectory();

QString historyDatabase();    // <support>/quillory.sqlite
QString modelsDirectory();    // <support>/Models
QString recordingsDirectory();  // <support>/Recordings
QString preferencesFile();    // <config>/preferences.json

// The llama-server program that serves local cleanup models: $QUILLORY_LLAMA_SERVER,
// else the one installed beside the program (<prefix>/lib/quillory), else the
// one Quillory was built with.
QString llamaServerProgram();

}  // namespace AppPaths

}  // namespace quillory
