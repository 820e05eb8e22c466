/*
 * Turns typed requests and events into calls on the channel in map form and reads the replies back
 * into typed answers. The calls go through replyOf, which turns a channel that is gone and a
 * failed call alike into a null value. For the two calls with a typed reply, mapOf then makes
 * anything that is not a map an empty one, so fromMap has a map to read on every path.
 */
#include "coordinator/LibraryClient.h"

#include "channel/MethodChannel.h"

namespace quillory::host {

namespace method = protocol::method;

namespace {

// The library's reply, or null when it answered with an error or the link broke.
QCoro::Task<Value> replyOf(QPointer<MethodChannel> channel, QString name, Value arguments) {
    // The parameters are taken by value, so the coroutine owns them while it waits and refers to
    // nothing inside the client.
    if (!channel) co_return Value();
    try {
        co_return co_await channel->invokeMethod(std::move(name), std::move(arguments));
    } catch (const std::exception &) {
        co_return Value();
    }
}

ValueMap mapOf(const Value &reply) {
    const ValueMap *map = reply.toMap();
    return map ? *map : ValueMap();
}

}  // namespace

LibraryClient::LibraryClient(MethodChannel &channel) : m_channel(&channel) {}

QCoro::Task<protocol::LocalTranscriptionReply> LibraryClient::transcribe(protocol::LocalTranscriptionRequest request) {
    const Value reply = co_await replyOf(m_channel, method::localModelTranscription, Value(request.toMap()));
    co_return protocol::LocalTranscriptionReply::fromMap(mapOf(reply));
}

QCoro::Task<protocol::LocalCleanupReply> LibraryClient::clean(protocol::LocalCleanupRequest request) {
    const Value reply = co_await replyOf(m_channel, method::localModelCleanup, Value(request.toMap()));
    co_return protocol::LocalCleanupReply::fromMap(mapOf(reply));
}

QCoro::Task<> LibraryClient::report(protocol::CaptureEvent event) {
    co_await replyOf(m_channel, method::nativeEvent, Value(event.toMap()));
}

QCoro::Task<> LibraryClient::reportDownloadProgress(double fraction) {
    Value progress(ValueMap{{protocol::key::fraction, fraction}});
    co_await replyOf(m_channel, method::parakeetDownloadProgress, std::move(progress));
}

QCoro::Task<> LibraryClient::prepareForTermination() {
    co_await replyOf(m_channel, method::prepareForTermination, Value());
}

}  // namespace quillory::host
