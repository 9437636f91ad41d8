// Work handed to a few threads ("lanes"), each lane's items done in the order
// they were handed over, the lanes side by side.
//
// For a run whose output sets fall into groups that share nothing (the
// layers of one sheet folder): the calling thread takes each sheet's groups
// in turn from the sheet pipeline, says its progress in order, and hands the
// writing of a group to the group's lane; one group's sets are then written
// sheet after sheet as on one thread, while the groups are written at once.
//
// - Bounded: a lane holds at most `waiting` items besides the one being done;
//   submit waits for room.
// - finish() (and the destructor) waits until every item is done and ends
//   the threads; no thread outlives the object.
// - work must not fail by throwing; it reports through its own data.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace grivlet {

template <class Item>
class OrderedLanes {
public:
    // work(item) on the lane's thread; lanes >= 1, waiting >= 1.
    OrderedLanes(std::size_t lanes, std::size_t waiting, std::function<void(Item&)> work)
        : waiting_(waiting < 1 ? 1 : waiting), work_(std::move(work)), lanes_(lanes < 1 ? 1 : lanes) {
        threads_.reserve(lanes_.size());
        for (std::size_t l = 0; l < lanes_.size(); ++l) threads_.emplace_back([this, l] { run(l); });
    }
    ~OrderedLanes() { finish(); }
    OrderedLanes(const OrderedLanes&) = delete;
    OrderedLanes& operator=(const OrderedLanes&) = delete;

    std::size_t lanes() const { return lanes_.size(); }

    // Hands item to lane (taken modulo the lanes), after the items handed to
    // it before.
    void submit(std::size_t lane, Item item) {
        Lane& l = lanes_[lane % lanes_.size()];
        std::unique_lock lock(m_);
        changed_.wait(lock, [&] { return l.queue.size() < waiting_; });
        l.queue.push_back(std::move(item));
        changed_.notify_all();
    }

    // Waits for every item handed over, then ends the threads.
    void finish() {
        {
            std::lock_guard lock(m_);
            if (ending_) return;
            ending_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

private:
    struct Lane {
        std::deque<Item> queue;
    };

    void run(std::size_t index) {
        Lane& l = lanes_[index];
        std::unique_lock lock(m_);
        for (;;) {
            changed_.wait(lock, [&] { return ending_ || !l.queue.empty(); });
            if (l.queue.empty()) return;  // ending, and nothing left
            {
                Item item = std::move(l.queue.front());
                l.queue.pop_front();
                changed_.notify_all();  // room in the lane
                lock.unlock();
                work_(item);
            }  // the item is freed outside the lock
            lock.lock();
        }
    }

    const std::size_t waiting_;
    const std::function<void(Item&)> work_;
    std::mutex m_;
    std::condition_variable changed_;
    bool ending_ = false;
    std::vector<Lane> lanes_;
    std::vector<std::thread> threads_;
};

}  // namespace grivlet
