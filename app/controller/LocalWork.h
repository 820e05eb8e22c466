#pragma once

#include "channel/Value.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quillory {

// Answers one of the program's requests for local work (a transcription or a
// cleanup). Such a request never fails on the channel: the reply is the work's
// success map, or a failure map with the failure's text, which also goes to
// the debug log after `what` ("Local transcription failed: ").
QCoro::Task<ValueMap> answerLocalWork(QCoro::Task<ValueMap> work, QString what);

}  // namespace quillory
