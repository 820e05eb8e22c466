#include "CaptureKind.h"

namespace quillory {

using namespace Qt::StringLiterals;

CaptureKind captureKindFromStorage(const QString &text) {
    return text == u"note" ? CaptureKind::note : CaptureKind::dictation;
}

QString captureKindName(CaptureKind kind) {
    return kind == CaptureKind::note ? u"note"_s : u"dictation"_s;
}

}  // namespace quillory
