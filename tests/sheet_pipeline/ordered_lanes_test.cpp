// Work on lanes: each lane's items done in the order handed over, on one
// thread per lane, the lanes at the same time, a bounded number waiting, and
// everything done when finish() returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "convert/common/ordered_lanes.h"

namespace grivlet {
namespace {

struct Item {
    std::size_t lane = 0;
    int number = 0;
    std::unique_ptr<int> owned;  // items move, they are never copied
};

TEST(OrderedLanes, EachLaneInOrderTheLanesAtOnceBoundedAndFinished) {
    constexpr std::size_t kLanes = 3;
    constexpr int kItems = 300;
    std::mutex m;
    std::map<std::size_t, std::vector<int>> done;  // per lane, the numbers in the order done
    std::map<std::size_t, std::thread::id> thread_of;
    std::atomic<int> running{0}, most_running{0};
    std::atomic<int> handed{0}, finished{0};
    {
        OrderedLanes<Item> lanes(kLanes, 2, [&](Item& item) {
            const int now = ++running;
            for (int seen = most_running; now > seen && !most_running.compare_exchange_weak(seen, now);) {}
            // Later items of a lane are often handed over while it works.
            std::this_thread::sleep_for(std::chrono::microseconds(item.number % 7 == 0 ? 2000 : 50));
            {
                std::lock_guard lock(m);
                done[item.lane].push_back(*item.owned);
                auto [at, first] = thread_of.emplace(item.lane, std::this_thread::get_id());
                EXPECT_EQ(at->second, std::this_thread::get_id()) << "lane " << item.lane;
            }
            // Never more waiting than the bound: what is handed over and
            // not yet done is at most (waiting + 1) a lane, and the one
            // being handed over.
            EXPECT_LE(handed.load() - finished.load(), static_cast<int>(kLanes * 3 + 1));
            ++finished;
            --running;
        });
        ASSERT_EQ(lanes.lanes(), kLanes);
        for (int i = 0; i < kItems; ++i) {
            const std::size_t lane = static_cast<std::size_t>(i * 7 % 5) % kLanes;
            ++handed;
            lanes.submit(lane + kLanes, Item{lane, i, std::make_unique<int>(i)});  // taken modulo the lanes
        }
        lanes.finish();
        EXPECT_EQ(finished.load(), kItems);
    }
    std::size_t total = 0;
    for (const auto& [lane, numbers] : done) {
        total += numbers.size();
        for (std::size_t k = 1; k < numbers.size(); ++k) EXPECT_LT(numbers[k - 1], numbers[k]) << "lane " << lane;
    }
    EXPECT_EQ(total, static_cast<std::size_t>(kItems));
    EXPECT_EQ(thread_of.size(), kLanes);
    EXPECT_GT(most_running.load(), 1);  // the lanes worked side by side
}

TEST(OrderedLanes, NothingHandedOverEndsAtOnce) {
    int calls = 0;
    OrderedLanes<Item> lanes(4, 1, [&](Item&) { ++calls; });
    lanes.finish();
    lanes.finish();  // a second finish, and the destructor, do nothing more
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace grivlet
