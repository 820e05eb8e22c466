#include "CapturePhase.h"

#include <array>
#include <utility>

namespace quillory::protocol {

using namespace Qt::StringLiterals;

namespace {

const std::array<std::pair<CapturePhase, QString>, 10> &phaseNames() {
    static const std::array<std::pair<CapturePhase, QString>, 10> names{{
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
    }};
    return names;
}

}  // namespace

QString capturePhaseName(CapturePhase phase) {
    for (const auto &[candidate, name] : phaseNames()) {
        if (candidate == phase) return name;
    }
    return {};
}

std::optional<CapturePhase> capturePhaseFromName(const QString &name) {
    for (const auto &[phase, candidate] : phaseNames()) {
        if (candidate == name) return phase;
    }
    return std::nullopt;
}

}  // namespace quillory::protocol
