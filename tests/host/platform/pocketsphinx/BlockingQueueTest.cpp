/*
 * Checks a queue that hands items from one thread to another and is ended by closing it. The
 * consumer pops until it gets an empty result, which comes after the close and once nothing is
 * left to deliver.
 */
#include "platform/pocketsphinx/BlockingQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quillory::host {
namespace {

// The recognizer's audio travels through this queue: a lost or reordered item
// is a lost or reordered piece of speech.
TEST(BlockingQueueTest, EveryItemPushedFromAnotherThreadArrivesOnceAndInOrder) {
    BlockingQueue<int> queue;
    constexpr int count = 200'000;
    std::thread producer([&] {
        for (int i = 0; i < count; ++i) queue.push(i);
        // Passing false keeps what is still queued, so the consumer drains it before its loop
        // ends.
        queue.close(false);
    });
    std::vector<int> received;
    while (auto item = queue.pop()) received.push_back(*item);
    producer.join();
    ASSERT_EQ(received.size(), size_t(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(received[size_t(i)], i) << "at " << i;
}

TEST(BlockingQueueTest, ClosingKeepsOrDropsWhatIsWaitingAndRefusesLaterItems) {
    for (const bool discard : {false, true}) {
        BlockingQueue<int> queue;
        queue.push(1);
        queue.push(2);
        queue.close(discard);
        // Pushed after the close, so 3 may appear in neither round: {1, 2} remains when items are
        // kept, nothing when they are discarded.
        queue.push(3);
        std::vector<int> received;
        while (auto item = queue.pop()) received.push_back(*item);
        EXPECT_EQ(received, discard ? std::vector<int>{} : std::vector<int>({1, 2})) << "discard " << discard;
    }
}

}  // namespace
}  // namespace quillory::host
