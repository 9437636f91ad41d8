/*
 * Keeps the columns of a tree list wide enough for their texts and gives spare room to the last
 * visible one. prepare_columns stores the starting widths as properties of the list and installs a
 * resize filter; size_columns measures the filled rows and stores the result; stretch_last reads
 * it after each fill and each resize. prepare_columns comes first and runs once per list, because
 * every call adds another filter.
 */
#include "app/list_columns.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <QVariant>
#include <algorithm>

namespace grivlet::app {

namespace {

// The described widths are the fixed lower limits; the content widths are replaced at each fill.
const char* const kDescribed = "grivletDescribedWidths";
const char* const kContent = "grivletContentWidths";

// A property that was never set reads as an empty list. The resize pads with 0 or cuts, so the
// result has one entry per column and can be indexed by column number.
std::vector<int> widths(const QTreeWidget* list, const char* property) {
    std::vector<int> out;
    for (const QVariant& v : list->property(property).toList()) out.push_back(v.toInt());
    out.resize(static_cast<std::size_t>(list->columnCount()), 0);
    return out;
}

void store(QTreeWidget* list, const char* property, const std::vector<int>& values) {
    QVariantList l;
    for (const int v : values) l << v;
    list->setProperty(property, l);
}

int last_visible_column(const QTreeWidget* list) {
    for (int c = list->columnCount() - 1; c >= 0; --c)
        if (!list->isColumnHidden(c)) return c;
    return -1;
}

// The last visible column: its content width, or the room the others leave.
void stretch_last(QTreeWidget* list) {
    const int last = last_visible_column(list);
    if (last < 0) return;
    int others = 0;
    for (int c = 0; c < last; ++c)
        if (!list->isColumnHidden(c)) others += list->columnWidth(c);
    const int content = widths(list, kContent)[static_cast<std::size_t>(last)];
    // With content 120 and other columns of 250, a viewport of 400 gives 150. At 300 only 50 would
    // be left, so the column stays at 120 and the list scrolls sideways.
    list->setColumnWidth(last, std::max(content, list->viewport()->width() - others));
}

class LastColumnStretch : public QObject {
public:
    // The list is the parent, so the filter is deleted along with it and list_ needs no check.
    explicit LastColumnStretch(QTreeWidget* list) : QObject(list), list_(list) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) stretch_last(list_);
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeWidget* list_;
};

}  // namespace

void prepare_columns(QTreeWidget* list, const std::vector<int>& described_widths) {
    store(list, kDescribed, described_widths);
    store(list, kContent, described_widths);
    // Qt's own stretching of the last section would compete with the width stretch_last sets.
    list->header()->setStretchLastSection(false);
    for (int c = 0; c < list->columnCount() && c < static_cast<int>(described_widths.size()); ++c) {
        const int width = described_widths[static_cast<std::size_t>(c)];
        list->setColumnWidth(c, width);
        // A column of width 0 carries data the user does not see.
        if (width == 0) list->setColumnHidden(c, true);
    }
    // The viewport is watched rather than the list, since its width is what the columns share and
    // it also changes when a scroll bar appears.
    list->viewport()->installEventFilter(new LastColumnStretch(list));
}

void size_columns(QTreeWidget* list) {
    const std::vector<int> described = widths(list, kDescribed);
    // Starting from the described widths keeps a value for the hidden columns that the loop skips.
    std::vector<int> content = described;
    const QFontMetrics text(list->font());
    const QFontMetrics heading(list->header()->font());
    // The item delegate's margin on each side of a text, and the header's.
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 6;
    const int header_margin = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list) + 6;
    for (int c = 0; c < list->columnCount(); ++c) {
        if (list->isColumnHidden(c)) continue;
        int widest = heading.horizontalAdvance(list->headerItem()->text(c)) + header_margin;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            widest = std::max(widest, text.horizontalAdvance(list->topLevelItem(r)->text(c)) + margin);
        const std::size_t i = static_cast<std::size_t>(c);
        // A described width of 80, a heading needing 60 and a longest text needing 95 give 95;
        // with short texts the column stays at 80.
        content[i] = std::max(described[i], widest);
        list->setColumnWidth(c, content[i]);
    }
    store(list, kContent, content);
    stretch_last(list);
}

}  // namespace grivlet::app
