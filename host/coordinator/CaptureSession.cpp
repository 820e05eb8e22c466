#include "coordinator/CaptureSession.h"

#include <cmath>

namespace quillory::host {

using namespace Qt::StringLiterals;

void CaptureTimings::endTranscription() {
    if (!transcriptionStartedAt) return;
    transcriptionMs = millisecondsSince(*transcriptionStartedAt);
    transcriptionStartedAt.reset();
}

qint64 CaptureTimings::millisecondsSince(Clock::time_point start) {
    return std::llround(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

QString formatTiming(qint64 milliseconds) {
    if (milliseconds > 999) return QString::asprintf("%.2fs", double(milliseconds) / 1000.0);
    return QString::number(milliseconds) + u"ms"_s;
}

}  // namespace quillory::host
