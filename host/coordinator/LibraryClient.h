#pragma once

#include "channel/NativeProtocol.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quillory {
class MethodChannel;
}

namespace quillory::host {

// The library as the program calls it over the channel, with typed requests
// and replies. A call the library answers with an error, or that a broken link
// ends, reads as no answer: a reply with neither a result nor an error. The
// calls may outlive the client; the channel may go at any time.
class LibraryClient {
public:
    explicit LibraryClient(MethodChannel &channel);

    // "localModelTranscription": the library's transcript of a recording.
    QCoro::Task<protocol::LocalTranscriptionReply> transcribe(protocol::LocalTranscriptionRequest request);
    // "localModelCleanup": the transcript cleaned by the library's local model.
    QCoro::Task<protocol::LocalCleanupReply> clean(protocol::LocalCleanupRequest request);
    // "nativeEvent": where a capture is. Returns once the library took it (or
    // the link is gone); the capture never waits for that.
    QCoro::Task<> report(protocol::CaptureEvent event);
    // "parakeetDownloadProgress", without waiting.
    QCoro::Task<> reportDownloadProgress(double fraction);
    // "prepareForTermination": returns when the library has released
    // everything, or the link is gone.
    QCoro::Task<> prepareForTermination();

private:
    QPointer<MethodChannel> m_channel;
};

}  // namespace quillory::host
