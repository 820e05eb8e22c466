#include "AppSection.h"

namespace quillory {

using namespace Qt::StringLiterals;

QString appSectionLabel(AppSection section) {
    switch (section) {
    case AppSection::library: return u"Voice archive"_s;
    case AppSection::notes: return u"Audio notes"_s;
    case AppSection::styles: return u"Cleanup styles"_s;
    case AppSection::settings: return u"Settings"_s;
    }
    return {};
}

}  // namespace quillory
