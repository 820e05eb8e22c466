#include "CapturePhase.h"

#include "channel/NameTable.h"

namespace quillory::protocol {

using namespace Qt::StringLiterals;

namespace {

const NameTable<CapturePhase, 10> &phaseNames() {
    static const NameTable<CapturePhase, 10> names({{
        {CapturePhase::idle, u"idle"_s},
        {CapturePhase::recording, u"recording"_s},
        {CapturePhase::transcribing, u"transcribing"_s},
        {CapturePhase::cleaning, u"cleaning"_s},
        {CapturePhase::choosing, u"choosing"_s},
        {CapturePhase::processing, u"processing"_s},
        {CapturePhase::complete, u"complete"_s},
        {CapturePhase::noSpeech, u"noSpeech"_s},
        {CapturePhase::permissionRequired, u"permissionRequired"_s},
        {CapturePhase::error, u"error"_s},
    }});
    return names;
}

}  // namespace

QString capturePhaseName(CapturePhase phase) { return phaseNames().nameOf(phase); }

std::optional<CapturePhase> capturePhaseFromName(const QString &name) { return phaseNames().valueNamed(name); }

}  // namespace quillory::protocol
