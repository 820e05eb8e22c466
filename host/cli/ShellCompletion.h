#pragma once

#include <QString>

namespace quillory::host {

// Tab completion for the shells, written from the command table: commands,
// actions, options, their accepted values, files, the catalog's model ids and
// the built-in cleanup styles.
namespace shellCompletion {

// Installed as bash-completion's completions/quillory.
QString bash();
// Installed as zsh's _quillory (a #compdef function).
QString zsh();

}  // namespace shellCompletion

}  // namespace quillory::host
