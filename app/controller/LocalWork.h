#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

namespace quillory {

// The text of the failure being handled, also written to the debug log after
// `what` ("Local transcription failed: "). Call it from a catch block.
QString logLocalWorkFailure(const QString &what);

// Answers one of the program's requests for local work (a transcription or a
// cleanup). Such a request never fails on the channel: the reply is the
// work's, or `Reply::failed` with the failure's text.
template <typename Reply>
QCoro::Task<Reply> answerLocalWork(QCoro::Task<Reply> work, QString what) {
    QString failure;
    try {
        co_return co_await std::move(work);
    } catch (const std::exception &) {
        failure = logLocalWorkFailure(what);
    }
    co_return Reply::failed(failure);
}

}  // namespace quillory
