#include "channel/BinaryMessenger.h"
#include "channel/Errors.h"
#include "channel/MethodChannel.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <qcoro/qcorosignal.h>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

// Opens when a test says so; handlers wait on it to stay "in flight".
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

class MethodChannelTest : public ::testing::Test {
protected:
    MethodChannelTest() { BinaryMessenger::connectPeers(*hostMessenger, *libraryMessenger); }

    std::unique_ptr<BinaryMessenger> hostMessenger = std::make_unique<BinaryMessenger>();
    std::unique_ptr<BinaryMessenger> libraryMessenger = std::make_unique<BinaryMessenger>();
    MethodChannel host{u"test/channel"_s, hostMessenger.get()};
    MethodChannel library{u"test/channel"_s, libraryMessenger.get()};
    Gate gate;
};

QCoro::Task<Value> echo(MethodCall call) {
    co_return Value(ValueList{Value(call.method), call.arguments});
}

QCoro::Task<Value> waitForGate(Gate *gate, MethodCall call) {
    co_await qCoro(gate, &Gate::opened);
    co_return Value(call.method);
}

QCoro::Task<Value> fail(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_return Value();
}

TEST_F(MethodChannelTest, DeliversCallsQueuedAndInOrder) {
    QList<QString> received;
    host.setMethodCallHandler([&received](MethodCall call) {
        received.append(call.method);
        return echo(std::move(call));
    });

    std::vector<QCoro::Task<Value>> pending;
    for (int i = 0; i < 50; ++i) pending.push_back(library.invokeMethod(u"m%1"_s.arg(i), Value(i)));
    EXPECT_TRUE(received.isEmpty()) << "delivery must wait for the receiver's event loop";

    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(test::await(std::move(pending[std::size_t(i)])), Value(ValueList{Value(u"m%1"_s.arg(i)), Value(i)}));
    }
    ASSERT_EQ(received.size(), 50);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(received[i], u"m%1"_s.arg(i));
}

TEST_F(MethodChannelTest, ASlowHandlerDoesNotHoldUpLaterCalls) {
    host.setMethodCallHandler([this](MethodCall call) {
        return call.method == u"slow" ? waitForGate(&gate, std::move(call)) : echo(std::move(call));
    });
    auto slow = library.invokeMethod(u"slow"_s);
    EXPECT_EQ(test::await(library.invokeMethod(u"fast"_s)), Value(ValueList{Value(u"fast"_s), Value()}));
    QTimer::singleShot(0, &gate, &Gate::open);
    EXPECT_EQ(test::await(std::move(slow)), Value(u"slow"_s));
}

struct FailureCase {
    const char *name;
    std::exception_ptr thrown;
    const char *received;
};

TEST_F(MethodChannelTest, HandlerFailuresBecomeErrorOrNotImplementedReplies) {
    const FailureCase cases[] = {
        {"platform", std::make_exception_ptr(PlatformException(u"missing_path"_s, u"No path was provided."_s)),
         "PlatformException(missing_path, No path was provided., null, null)"},
        {"state", std::make_exception_ptr(StateError(u"Not now."_s)),
         "PlatformException(error, Bad state: Not now., null, null)"},
        {"notImplemented", std::make_exception_ptr(MissingPluginException(u"x"_s, u"test/channel"_s)),
         "MissingPluginException(No implementation found for method explode on channel test/channel)"},
    };
    for (const FailureCase &row : cases) {
        host.setMethodCallHandler([error = row.thrown](MethodCall) { return fail(error); });
        try {
            test::await(library.invokeMethod(u"explode"_s));
            ADD_FAILURE() << row.name << ": no failure";
        } catch (const Exception &error) {
            EXPECT_STREQ(error.what(), row.received) << row.name;
        }
    }
}

TEST_F(MethodChannelTest, ACallNobodyHandlesIsNotImplemented) {
    EXPECT_THROW(test::await(library.invokeMethod(u"unknown"_s)), MissingPluginException);
    host.setMethodCallHandler(echo);
    host.setMethodCallHandler(nullptr);
    EXPECT_THROW(test::await(library.invokeMethod(u"unknown"_s)), MissingPluginException);
}

// The call's outcome once it has one: its failure's text, or "answered".
QCoro::Task<> noteOutcome(QCoro::Task<Value> call, std::optional<QString> *outcome) {
    try {
        co_await std::move(call);
        *outcome = u"answered"_s;
    } catch (const std::exception &error) {
        *outcome = QString::fromUtf8(error.what());
    }
}

TEST_F(MethodChannelTest, AReceiverThatGoesAwayStillAnswersEveryCallOnce) {
    host.setMethodCallHandler([this](MethodCall call) { return waitForGate(&gate, std::move(call)); });
    std::optional<QString> delivered;
    std::optional<QString> queued;
    QCoro::Task<> first = noteOutcome(library.invokeMethod(u"slow"_s), &delivered);
    test::processEvents();  // delivered; the handler now waits
    QCoro::Task<> second = noteOutcome(library.invokeMethod(u"queued"_s), &queued);  // not delivered yet

    hostMessenger.reset();
    ASSERT_TRUE(test::waitUntil([&] { return delivered && queued; }))
        << "delivered: " << delivered.value_or(u"no answer"_s).toStdString()
        << ", queued: " << queued.value_or(u"no answer"_s).toStdString();
    EXPECT_EQ(*delivered, u"Bad state: The channel test/channel closed before the reply arrived."_s);
    EXPECT_EQ(*queued, u"Bad state: The channel test/channel closed before the reply arrived."_s);
    gate.open();  // the orphaned handler finishes without a receiver to answer
    test::processEvents();
    EXPECT_THROW(test::await(library.invokeMethod(u"later"_s)), StateError);
}

TEST_F(MethodChannelTest, ACallerThatGoesAwayFailsItsPendingCalls) {
    host.setMethodCallHandler([this](MethodCall call) { return waitForGate(&gate, std::move(call)); });
    auto pending = library.invokeMethod(u"slow"_s);
    test::processEvents();
    libraryMessenger.reset();
    EXPECT_THROW(test::await(std::move(pending)), StateError);
    gate.open();  // the reply has nobody to go to
    test::processEvents();
}

}  // namespace

#include "MethodChannelTest.moc"
