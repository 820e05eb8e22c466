#pragma once

#include <QString>

namespace quillory {

// The pages of the main window, in sidebar order.
enum class AppSection { library, notes, styles, settings };

QString appSectionLabel(AppSection section);

}  // namespace quillory
