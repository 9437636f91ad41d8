#include "job/work_job.h"

#include <cmath>
#include <cstdio>

#include "platform/cp932.h"

namespace grivlet {

CWorkJobDlg::~CWorkJobDlg() { destroy(); }

bool CWorkJobDlg::create(std::int64_t total_steps) {
    total = total_steps;
    done = 0;
    state_ = ProgressState{};
    // A second create() restarts the count in the window already open, so opens and closes stay
    // paired.
    if (!shown_) host_.progress_open();
    shown_ = true;
    return true;
}

void CWorkJobDlg::destroy() {
    if (!shown_) return;
    shown_ = false;
    host_.progress_close();
}

void CWorkJobDlg::set_message(const std::string& text) {
    state_.message = text;
    refresh();
}

void CWorkJobDlg::advance(const std::string& item, std::int64_t steps) {
    state_.item.assign(item);  // keeps its storage from step to step
    make_upper_cp932(state_.item);
    done += steps;
    // trunc(done * 100 / total); a total of 0 shows 0%. The value is not clamped
    // to 100, only kept inside the range of int.
    double p = total != 0 ? std::trunc(static_cast<double>(done) * 100.0 / static_cast<double>(total))
                          : 0.0;
    if (!(p >= -2147483648.0)) p = -2147483648.0;  // also catches NaN
    if (p > 2147483647.0) p = 2147483647.0;
    const int percent = static_cast<int>(p);
    state_.bar = percent;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d%%", percent);
    state_.percent_text = buf;
    refresh();
}

void CWorkJobDlg::refresh() {
    if (shown_) host_.progress_update(state_);
}

}  // namespace grivlet
