#pragma once

#include "platform/InputSourceLanguages.h"

namespace quillory::host {

// Reports whatever languages a test sets.
class FakeInputSourceLanguages : public InputSourceLanguages {
public:
    QStringList languages;

    QStringList currentInputSourceLanguages() override { return languages; }
};

}  // namespace quillory::host
