// CWorkJobDlg: the state and arithmetic of the progress window that every
// conversion runs under. It asks the Host to draw itself; the Host's
// progress_update also lets the user interface process pending events.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"

namespace grivlet {

// The two operations a driver reports progress through.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void set_message(const std::string& text) = 0;
    virtual void advance(const std::string& item, std::int64_t steps) = 0;
};

class CWorkJobDlg : public Progress {
public:
    explicit CWorkJobDlg(Host& host) : host_(host) {}
    ~CWorkJobDlg() override;

    // Shows the window; total steps = total, done = 0.
    bool create(std::int64_t total);
    void destroy();
    bool is_shown() const { return shown_; }

    void set_message(const std::string& text) override;
    // item is upper-cased (multibyte-aware); done += steps; percentage
    // = trunc(done * 100.0 / total), never clamped.
    void advance(const std::string& item, std::int64_t steps) override;

    // A driver may set these directly between updates; nothing is redrawn until
    // the next advance.
    std::int64_t total = 100;
    std::int64_t done = 0;

    const ProgressState& state() const { return state_; }

private:
    void refresh();
    Host& host_;
    ProgressState state_;
    bool shown_ = false;
};

}  // namespace grivlet
