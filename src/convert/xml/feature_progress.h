// Progress of one layer conversion of the XML editions: 100 steps per layer,
// handed out at most once per feature. share = 10,000,000 / n per feature; a
// step whenever the running sum passes the next multiple of 100,000; the rest
// at the end: (10,000,000 - threshold) / 100,000 + 1 steps.
#pragma once

#include <cstdint>
#include <string>

#include "job/work_job.h"

namespace grivlet {

class FeatureProgress {
public:
    // text: the item line ("%sを変換しています" with the output name).
    FeatureProgress(Progress& progress, std::string text, std::int64_t features)
        : progress_(progress), text_(std::move(text)),
          share_(features > 0 ? kWhole / features : 0) {}

    void feature_done() {
        sum_ += share_;
        if (sum_ >= threshold_) {
            progress_.advance(text_, 1);
            threshold_ += kStep;
        }
    }
    void layer_done() { progress_.advance(text_, (kWhole - threshold_) / kStep + 1); }

private:
    static constexpr std::int64_t kWhole = 10000000;
    static constexpr std::int64_t kStep = 100000;
    Progress& progress_;
    std::string text_;
    std::int64_t share_;
    std::int64_t sum_ = 0;
    std::int64_t threshold_ = kStep;
};

}  // namespace grivlet
