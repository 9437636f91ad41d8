#include "convert/dm/dm_read_ahead.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include "convert/dm/dm_lines.h"
#include "platform/cp932.h"

namespace grivlet::dm {
namespace {

// ---- what a batch records ------------------------------------------------------------

struct SheetBegins {
    std::size_t index;
};
struct GroupBegins {
    int layer;
};
struct LineRecord {  // a LineElement; its points in the batch's pool
    int type, layer, code, line_flag, value;
    std::size_t first, count;
};
struct AnnotationRef {
    std::size_t index;  // in the batch's annotations
};
struct ProgressStep {
    std::size_t item;  // in the batch's texts
    std::int64_t steps;
};
struct ProgressMessage {
    std::size_t text;  // in the batch's texts
};

using Event = std::variant<SheetBegins, GroupBegins, LineRecord, PointElement, DirectionElement,
                           AnnotationRef, ProgressStep, ProgressMessage>;

struct Batch {
    std::vector<Event> events;
    std::vector<ShapePoint> points;
    std::vector<AnnotationElement> annotations;
    std::vector<std::string> texts;

    // Handed on at this size: enough to keep both threads busy, little memory.
    bool full() const { return events.size() >= 4096 || points.size() >= 65536; }
    void clear() {
        events.clear();
        points.clear();
        annotations.clear();
        texts.clear();
    }
};

// ---- the hand-over between the two threads ---------------------------------------------

class BatchQueue {
public:
    BatchQueue() {
        for (auto& b : owned_) {
            b = std::make_unique<Batch>();
            free_.push_back(b.get());
        }
    }

    // Reading side: an empty batch to fill; null once the replaying side stopped.
    Batch* fresh() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stopped_ || !free_.empty(); });
        if (stopped_) return nullptr;
        Batch* b = free_.front();
        free_.pop_front();
        lock.unlock();
        b->clear();
        return b;
    }
    void hand_over(Batch* b) {
        const std::lock_guard<std::mutex> lock(mutex_);
        filled_.push_back(b);
        changed_.notify_all();
    }
    // Reading side: nothing more comes.
    void finish() {
        const std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }

    // Replaying side: the next filled batch in order; null when all are replayed.
    Batch* next() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return finished_ || !filled_.empty(); });
        if (filled_.empty()) return nullptr;
        Batch* b = filled_.front();
        filled_.pop_front();
        return b;
    }
    void give_back(Batch* b) {
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(b);
        changed_.notify_all();
    }
    // Replaying side: no more batches wanted.
    void stop() {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    std::unique_ptr<Batch> owned_[3];
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch*> free_;
    std::deque<Batch*> filled_;
    bool finished_ = false;
    bool stopped_ = false;
};

// ---- the reading thread ------------------------------------------------------------------

// Records what the group reader hands on and the progress it reports.
class Recorder : public ElementSink, public Progress {
public:
    explicit Recorder(BatchQueue& queue) : queue_(queue) {}

    void sheet_begins(std::size_t index) { add(SheetBegins{index}); }
    void end() {
        if (batch_) queue_.hand_over(batch_);
        batch_ = nullptr;
    }

    void begin_group(int layer) override { add(GroupBegins{layer}); }
    void line(const LineElement& e) override {
        Batch* b = batch();
        if (!b) return;
        const std::vector<ShapePoint>& points = *e.points;
        b->events.emplace_back(LineRecord{e.type, e.layer, e.code, e.line_flag, e.value, b->points.size(), points.size()});
        b->points.insert(b->points.end(), points.begin(), points.end());
        hand_over_when_full();
    }
    void point(const PointElement& e) override { add(e); }
    void direction(const DirectionElement& e) override { add(e); }
    void annotation(const AnnotationElement& e) override {
        if (Batch* b = batch()) {
            b->annotations.push_back(e);
            add(AnnotationRef{b->annotations.size() - 1});
        }
    }

    void set_message(const std::string& text) override {
        if (Batch* b = batch()) {
            b->texts.push_back(text);
            add(ProgressMessage{b->texts.size() - 1});
        }
    }
    void advance(const std::string& item, std::int64_t steps) override {
        if (Batch* b = batch()) {
            b->texts.push_back(item);
            add(ProgressStep{b->texts.size() - 1, steps});
        }
    }

    // The replaying side wants nothing more: what is recorded is dropped and
    // the reading ends at the next group.
    bool stopped() const { return stopped_; }

private:
    // The batch being filled; null once the replaying side stopped.
    Batch* batch() {
        if (!batch_ && !stopped_) {
            batch_ = queue_.fresh();
            stopped_ = batch_ == nullptr;
        }
        return batch_;
    }
    void add(Event e) {
        if (Batch* b = batch()) {
            b->events.push_back(std::move(e));
            hand_over_when_full();
        }
    }
    void hand_over_when_full() {
        if (batch_->full()) {
            queue_.hand_over(batch_);
            batch_ = nullptr;
        }
    }

    BatchQueue& queue_;
    Batch* batch_ = nullptr;
    bool stopped_ = false;
};

void read_sheets(const std::vector<DmSheet>& sheets, ErrorLog& log, const std::string& cannot_open_format,
                 BatchQueue& queue) {
    Recorder recorder(queue);
    for (std::size_t i = 0; i < sheets.size() && !recorder.stopped(); ++i) {
        recorder.sheet_begins(i);
        const std::string path_text = path_to_text(sheets[i].path);
        LineReader in;
        if (!in.open(sheets[i].path)) {
            log.logf(cannot_open_format.c_str(), path_text.c_str());
            continue;
        }
        GroupReader reader(in, path_text, log, &recorder);
        int layer_code = 0;
        while (!recorder.stopped() && reader.next_group(recorder, layer_code)) {
        }
    }
    recorder.end();
    queue.finish();
}

// ---- the replaying thread ---------------------------------------------------------------

// Hands each recorded event to the target, as the reading gave it.
struct Replay {
    const Batch& b;
    SheetTarget& target;
    std::vector<ShapePoint>& scratch;  // the points of the line being handed on

    void operator()(const SheetBegins& e) const { target.sheet_begins(e.index); }
    void operator()(const GroupBegins& e) const { target.sink().begin_group(e.layer); }
    void operator()(const LineRecord& r) const {
        const auto first = b.points.begin() + static_cast<std::ptrdiff_t>(r.first);
        scratch.assign(first, first + static_cast<std::ptrdiff_t>(r.count));
        LineElement e;
        e.type = r.type;
        e.layer = r.layer;
        e.code = r.code;
        e.line_flag = r.line_flag;
        e.value = r.value;
        e.points = &scratch;
        target.sink().line(e);
    }
    void operator()(const PointElement& e) const { target.sink().point(e); }
    void operator()(const DirectionElement& e) const { target.sink().direction(e); }
    void operator()(const AnnotationRef& e) const { target.sink().annotation(b.annotations[e.index]); }
    void operator()(const ProgressStep& e) const { target.advance(b.texts[e.item], e.steps); }
    void operator()(const ProgressMessage& e) const { target.set_message(b.texts[e.text]); }
};

}  // namespace

void read_sheets_ahead(const std::vector<DmSheet>& sheets, ErrorLog& log, const std::string& cannot_open_format,
                       SheetTarget& target) {
    BatchQueue queue;
    std::thread reading([&] { read_sheets(sheets, log, cannot_open_format, queue); });
    std::vector<ShapePoint> scratch;
    while (Batch* b = queue.next()) {
        const Replay replay{*b, target, scratch};
        for (const Event& event : b->events) {
            if (!target.wants_more()) break;
            std::visit(replay, event);
        }
        queue.give_back(b);
        if (!target.wants_more()) break;
    }
    queue.stop();  // a reading still going ends at its next group
    reading.join();
}

void read_sheets_in_turn(const std::vector<DmSheet>& sheets, ErrorLog& log, const std::string& cannot_open_format,
                         SheetTarget& target) {
    // The group reader's progress, straight to the target.
    struct ToTarget : Progress {
        explicit ToTarget(SheetTarget& t) : target(t) {}
        void set_message(const std::string& text) override { target.set_message(text); }
        void advance(const std::string& item, std::int64_t steps) override { target.advance(item, steps); }
        SheetTarget& target;
    } progress(target);
    for (std::size_t i = 0; i < sheets.size() && target.wants_more(); ++i) {
        target.sheet_begins(i);
        const std::string path_text = path_to_text(sheets[i].path);
        LineReader in;
        if (!in.open(sheets[i].path)) {
            log.logf(cannot_open_format.c_str(), path_text.c_str());
            continue;
        }
        GroupReader reader(in, path_text, log, &progress);
        int layer_code = 0;
        while (target.wants_more() && reader.next_group(target.sink(), layer_code)) {
        }
    }
}

}  // namespace grivlet::dm
