/*
 * Collects sequential output in memory and passes full buffers to a single shared thread, so that
 * formatting and disk writes overlap. Each file has at most one buffer in flight: hand_over()
 * waits for the previous one, swaps buf_ with spare_ and queues the filled one. Direct writes on
 * the calling thread wait first too, which keeps the bytes in order. Background failures are left
 * in the file's InFlight state and gathered into failed_ by wait_written().
 */
#include "writers/buffered_file.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace grivlet {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

// The one thread of the program that writes handed-over buffers, in order.
// Started with the first hand-over; ends with the program, after the last job.
class BackgroundWriter {
public:
    static BackgroundWriter& instance() {
        static BackgroundWriter writer;
        return writer;
    }

    // The job only borrows its pointers: file, data and state must stay alive and data unchanged
    // until wait() returns. The state has a single busy flag, so the caller must have waited for
    // its previous buffer.
    void hand_over(OutputFile* file, const unsigned char* data, std::size_t n, BufferedFile::InFlight* state) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        state->busy = true;
        jobs_.push_back(Job{file, data, n, state});
        work_.notify_one();
    }

    // Waits until the state's buffer is written; true when that write failed.
    bool wait(BufferedFile::InFlight* state) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [state] { return !state->busy; });
        const bool failed = state->failed;
        // The failure is reported once and cleared; wait_written() keeps it in failed_.
        state->failed = false;
        return failed;
    }

    ~BackgroundWriter() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            work_.notify_one();
        }
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Job {
        OutputFile* file;
        const unsigned char* data;
        std::size_t n;
        BufferedFile::InFlight* state;
    };

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // A stop request alone does not end the loop, so jobs still queued are written first.
            if (jobs_.empty()) return;  // stopping, nothing left
            const Job job = jobs_.front();
            jobs_.pop_front();
            // Writing without the lock lets other files queue buffers meanwhile.
            lock.unlock();
            const bool ok = job.file->write_all(job.data, job.n);
            lock.lock();
            job.state->failed = job.state->failed || !ok;
            job.state->busy = false;
            // Files share this condition, so all waiters wake and each checks its own state.
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

// A file never closed is not complete: it is removed.
BufferedFile::~BufferedFile() {
    // Waits for the background thread, which may still be using file_ and spare_.
    finish();
    file_.discard();
}

bool BufferedFile::create(const std::filesystem::path& p) {
    close();
    if (!file_.create(p)) return false;
    open_ = true;
    buf_.reset(new unsigned char[kBufferSize]);  // no need to clear it
    capacity_ = kBufferSize;
    used_ = 0;
    written_ = 0;
    failed_ = false;
    return true;
}

void BufferedFile::wait_written() {
    if (BackgroundWriter::instance().wait(&in_flight_)) failed_ = true;
}

void BufferedFile::hand_over() {
    if (!open_ || used_ == 0) return;
    // Must precede the swap: spare_ may still be being written, and would otherwise be refilled
    // under the writer.
    wait_written();
    if (!spare_) spare_.reset(new unsigned char[capacity_]);
    buf_.swap(spare_);
    BackgroundWriter::instance().hand_over(&file_, spare_.get(), used_, &in_flight_);
    used_ = 0;
}

void BufferedFile::write_out_now() {
    // Comes before the empty check so that a failure in flight is noticed even with nothing left
    // in buf_.
    wait_written();
    if (!open_ || used_ == 0) return;
    if (!file_.write_all(buf_.get(), used_)) failed_ = true;
    used_ = 0;
}

void BufferedFile::make_room(std::size_t n) {
    hand_over();
    if (n > capacity_ && open_) {  // a record larger than the buffer
        // spare_ is about to be freed and may be in flight. A request for 300000 bytes exceeds
        // 262144, so both buffers are replaced at the larger size.
        wait_written();
        buf_.reset(new unsigned char[n]);
        spare_.reset();
        capacity_ = n;
    }
}

void BufferedFile::write_through(const void* data, std::size_t n) {
    if (!open_ || n == 0) return;
    const auto* p = static_cast<const unsigned char*>(data);
    written_ += n;
    if (used_ + n > capacity_) {
        hand_over();
        // Data that would fill a whole buffer skips the copy; anything smaller now fits at the
        // start of the emptied one.
        if (n >= capacity_) {
            wait_written();
            if (!file_.write_all(p, n)) failed_ = true;
            return;
        }
    }
    std::memcpy(buf_.get() + used_, p, n);
    used_ += n;
}

void BufferedFile::write_at(std::uint64_t offset, const void* data, std::size_t n) {
    if (!open_) return;
    write_out_now();
    if (!file_.write_all_at(offset, data, n)) failed_ = true;
    // Patching inside the file leaves the size alone: 8 bytes at 4 of 1000 keep 1000, at 996 they
    // give 1004.
    if (offset + n > written_) written_ = offset + n;
}

bool BufferedFile::finish() {
    if (!open_) return !failed_;
    write_out_now();
    if (!file_.close_fd()) failed_ = true;
    open_ = false;
    buf_.reset();
    spare_.reset();
    capacity_ = 0;
    used_ = 0;
    return !failed_;
}

bool BufferedFile::close() {
    const bool was_open = open_;
    const bool ok = finish();
    // After finish() the file belongs to the owner of the set, so it is neither committed nor
    // discarded here.
    if (!was_open) return ok;
    if (ok && file_.commit()) return true;
    file_.discard();
    failed_ = true;
    return false;
}

}  // namespace grivlet
