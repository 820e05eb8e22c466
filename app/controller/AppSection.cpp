#include "AppSection.h"

#include <QCoreApplication>

namespace quillory {

QString appSectionLabel(AppSection section) {
    switch (section) {
    case AppSection::library: return QCoreApplication::translate("quillory::AppSection", "Voice archive");
    case AppSection::notes: return QCoreApplication::translate("quillory::AppSection", "Audio notes");
    case AppSection::styles: return QCoreApplication::translate("quillory::AppSection", "Cleanup styles");
    case AppSection::settings: return QCoreApplication::translate("quillory::AppSection", "Settings");
    }
    return {};
}

}  // namespace quillory
