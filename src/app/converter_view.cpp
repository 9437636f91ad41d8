/*
 * Builds a converter dialog's window from its model's description and keeps the two in step.
 * Widget signals call the model's setters, and the model's change listener runs refresh, which
 * copies the model's state back into the widgets. While refresh runs, updating_ is set so that
 * signals raised by its own writes are not taken for user input. The special models for digital
 * mapping items and for the 50 m trees are recognised in the constructor and change which widgets
 * are built. A conversion runs from on_convert, and the window closes from refresh once the model
 * asks for it and is idle.
 */
#include "app/converter_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialog_runner.h"
#include "app/dm_sel_view.h"
#include "app/drop_fields.h"
#include "app/add_sel_view.h"
#include "app/list_columns.h"
#include "app/notice_dialogs.h"
#include "app/qt_host.h"
#include "app/qt_text.h"
#include "app/search_dlg.h"
#include "dialogs/municipality_pick.h"
#include "dialogs/sheet_search.h"

namespace grivlet::app {

namespace {

QPushButton* make_button(QWidget* parent, int id, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    // Push buttons in a QDialog are auto-default unless told otherwise, so a focused one would
    // take Enter. With this off, Enter stays with the one button that is made the default,
    // convert_.
    b->setAutoDefault(false);
    return b;
}

QTreeWidget* make_list(QWidget* parent, int id, const std::vector<ColumnSpec>& columns) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("list%1").arg(id));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSortingEnabled(false);  // the model keeps both lists sorted
    list->setAllColumnsShowFocus(true);
    list->header()->setSectionsMovable(false);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QStringList headings;
    std::vector<int> widths;
    for (const auto& c : columns) {
        headings << u8(c.heading);
        widths.push_back(c.width);
    }
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(headings);
    prepare_columns(list, widths);
    // Wide enough for the visible columns, within reason. On a small screen the
    // lists give up their height first (they scroll); the dialog's other
    // controls keep theirs.
    int visible_width = 0;
    for (const auto& c : columns) visible_width += c.width;
    // The 24 pixels leave room beside the columns. Widths adding up to 180 give 204, raised to
    // 240; widths adding up to 600 give 624, cut to 480.
    list->setMinimumSize(std::clamp(visible_width + 24, 240, 480), 120);
    return list;
}

QTreeWidget* make_tree(QWidget* parent, int id) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QStringLiteral("list%1").arg(id));
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSortingEnabled(false);  // the model sorts its nodes
    tree->setMinimumSize(240, 120);
    return tree;
}

// A tree as text (labels, nesting, expansion), to see whether it changed.
std::string tree_key(const std::vector<Mesh50mTrees::Node>& nodes) {
    // Control characters mark the structure, so that different trees do not run together into the
    // same text. An expanded root A with one child B gives A, \x01+, \x02, B, \x03. The expansion
    // is the model's, not the widget's: a node the user opens by hand does not alter the key and
    // so causes no refill.
    std::string key;
    for (const auto& n : nodes) {
        key += n.label;
        key += n.expanded ? "\x01+" : "\x01-";
        for (const auto& c : n.children) {
            key += "\x02";
            key += c.label;
        }
        key += "\x03";
    }
    return key;
}

// Compares only the displayed cells, in order. Any other difference between rows does not count as
// a change, as it would not alter what the list shows.
bool same_rows(const std::vector<SheetRow>& a, const std::vector<SheetRow>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].cells != b[i].cells) return false;
    return true;
}

}  // namespace

// The order matters. The casts come before build, which chooses its widgets by dm_ and trees_; the
// listener is set after build, because refresh writes to widgets that must exist by then; and
// open_wide_enough comes after the first refresh, because it measures filled columns. The host's
// former parent is kept so that the destructor can put it back, which lets one window open over
// another.
ConverterView::ConverterView(ConverterDialog& model, DialogRunner& runner, QtHost& host,
                             QWidget* parent)
    : QDialog(parent), model_(model), runner_(runner), host_(host) {
    setObjectName(QString::fromLatin1(model.def().class_name.c_str()));
    setWindowTitle(u8(model.def().caption));
    setWindowIcon(program_icon());
    dm_ = dynamic_cast<CdmDlgModel*>(&model);
    trees_ = dynamic_cast<Cs50mTreeDlg*>(&model);
    previous_parent_ = host_.parent();
    host_.set_parent(this);
    build();
    model_.set_change_listener([this] { refresh(); });
    refresh();
    open_wide_enough();
}

// Widens the dialog so that the lists show their columns without scrolling sideways. If the data
// list needs 420 pixels and its size hint is 300, extra is 120 and the dialog grows by 240, since
// the target list beside it has the same columns. A list that already fits adds nothing, and the
// result is cut to the screen's available area. The trees have a single column and keep the
// default size.
void ConverterView::open_wide_enough() {
    if (trees_) return;
    // The lists' columns as sized by the first fill, with the list's frame and scroll bar.
    int needed = 2 * data_list_->frameWidth() + data_list_->verticalScrollBar()->sizeHint().width() + 8;
    for (int c = 0; c < data_list_->columnCount(); ++c)
        if (!data_list_->isColumnHidden(c)) needed += data_list_->columnWidth(c);
    const int extra = std::max(0, needed - data_list_->sizeHint().width());
    QSize size = sizeHint() + QSize(2 * extra, 0);
    if (QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size());
    resize(size);
}

// The model and the host are only referenced here and may live on. The listener captures this, so
// it must be dropped before the window is gone. The override cursor belongs to the whole
// application and would stay a wait cursor if the window went away during a run.
ConverterView::~ConverterView() {
    model_.set_change_listener(nullptr);
    if (was_running_) QApplication::restoreOverrideCursor();
    host_.set_parent(previous_parent_);
}

// Null has two meanings: the index is out of range, or the layer has no check box. The same holds
// for layer_edit and its name field.
QCheckBox* ConverterView::layer_check(int index) const {
    if (index < 0 || index >= static_cast<int>(layer_checks_.size())) return nullptr;
    return layer_checks_[static_cast<std::size_t>(index)];
}

QLineEdit* ConverterView::layer_edit(int index) const {
    if (index < 0 || index >= static_cast<int>(layer_edits_.size())) return nullptr;
    return layer_edits_[static_cast<std::size_t>(index)];
}

// build_options must run before build_projection, since it sizes option_combos_, into which
// build_projection stores its combo boxes. It returns null when there is no group to show, and
// then nothing is added.
void ConverterView::build() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_lists(), 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(dm_ ? build_items() : build_layers(), 1);
    auto* right = new QVBoxLayout;
    if (QWidget* options = build_options()) right->addWidget(options);
    right->addWidget(build_projection());
    right->addStretch();
    middle->addLayout(right);
    layout->addLayout(middle);
    layout->addWidget(build_output());
    layout->addWidget(build_buttons());
}

QWidget* ConverterView::build_lists() {
    const DialogSpec& def = model_.def();
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("データ一覧"), box), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("変換対象データ"), box), 0, 2);
    data_list_ = trees_ ? make_tree(box, 1051) : make_list(box, 1051, def.columns);
    target_list_ = trees_ ? make_tree(box, 1052) : make_list(box, 1052, def.columns);
    // The volcano dialog converts one sheet: both its lists select a single row.
    if (def.single_target) {
        data_list_->setSelectionMode(QAbstractItemView::SingleSelection);
        target_list_->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    grid->addWidget(data_list_, 1, 0);
    grid->addWidget(target_list_, 1, 2);
    // A larger dialog gives its room to the two lists.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    auto* add = make_button(box, 1053, QStringLiteral(">> 追加 >>"));
    auto* remove = make_button(box, 1054, QStringLiteral("<< 削除 <<"));
    moves->addWidget(add);
    moves->addWidget(remove);
    connect(add, &QPushButton::clicked, this, &ConverterView::on_add);
    connect(remove, &QPushButton::clicked, this, &ConverterView::on_remove);
    if (def.add_all) {
        auto* add_all = make_button(box, 1055, QStringLiteral(">> 全て追加 >>"));
        auto* remove_all = make_button(box, 1056, QStringLiteral("<< 全て削除 <<"));
        moves->addSpacing(12);
        moves->addWidget(add_all);
        moves->addWidget(remove_all);
        connect(add_all, &QPushButton::clicked, this, [this] { model_.add_all(); });
        connect(remove_all, &QPushButton::clicked, this, [this] { model_.remove_all(); });
    }
    moves->addSpacing(12);
    // The extra buttons of the catalogue (search, 地図による指定, オプション).
    for (const ButtonSpec& b : def.buttons) {
        auto* button = make_button(box, b.id, u8(b.caption));
        // 1066 is a text search or the municipality pick list 市区町村選択.
        const bool searches = b.id == 1066 && search_column(def) >= 0;
        const bool picks = b.id == 1066 && b.caption == "市区町村選択";
        // Button 1066 needs more than its enabled flag: without a searchable column or the pick
        // list caption it has nothing to open and stays disabled.
        button->setEnabled(b.enabled && (b.id != 1066 || searches || picks));
        moves->addWidget(button);
        if (searches) connect(button, &QPushButton::clicked, this, &ConverterView::search);
        if (picks) connect(button, &QPushButton::clicked, this, &ConverterView::pick_municipalities);
    }
    moves->addStretch();
    grid->addLayout(moves, 1, 1);

    auto* count_row = new QHBoxLayout;
    count_row->addStretch();
    count_row->addWidget(new QLabel(QStringLiteral("選択数："), box));
    count_ = new QLabel(QStringLiteral("0"), box);
    count_->setObjectName(QStringLiteral("text1062"));
    count_->setMinimumWidth(40);
    count_row->addWidget(count_);
    grid->addLayout(count_row, 2, 2);

    // In the trees a double click only opens or closes a node.
    if (trees_) return box;
    // The position in the list is passed as the model's row number. This holds because fill_list
    // adds the rows in the model's order and the widget does not sort them.
    connect(data_list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        model_.double_click_data(data_list_->indexOfTopLevelItem(item));
    });
    connect(target_list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) {
                model_.double_click_target(target_list_->indexOfTopLevelItem(item));
            });
    return box;
}

QWidget* ConverterView::build_layers() {
    const DialogSpec& def = model_.def();
    const auto& layers = model_.layers();
    auto* outer = new QWidget(this);
    auto* outer_layout = new QVBoxLayout(outer);
    outer_layout->setContentsMargins(0, 0, 0, 0);

    // Made without a parent, because its owner depends on the number of layers: further down
    // either the scroll area or outer takes it.
    auto* inner = new QWidget;
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(4, 4, 4, 4);
    // One slot per layer, null where the layer lacks that widget, so that the layer's index finds
    // its widgets here and in refresh.
    layer_checks_.assign(layers.size(), nullptr);
    layer_edits_.assign(layers.size(), nullptr);
    // Longer layer lists stand in two columns of check box + name (the dialog
    // then fits a screen of 720 rows).
    const int per_column = layers.size() > 6 ? static_cast<int>((layers.size() + 1) / 2)
                                              : static_cast<int>(layers.size());
    for (int i = 0; i < static_cast<int>(layers.size()); ++i) {
        const LayerState& l = layers[static_cast<std::size_t>(i)];
        // With 7 layers per_column is 4, so layer 5 goes to row 1 and grid column 2, with its name
        // field in column 3. With no layers per_column is 0, but then the loop does not run and
        // nothing is divided by it.
        const int row = i % per_column;
        const int col = (i / per_column) * 2;
        if (l.has_check) {
            auto* check = new QCheckBox(qs(l.caption), inner);
            check->setObjectName(QStringLiteral("layer%1").arg(i));
            // toggled is also emitted when refresh calls setChecked, hence the test of updating_.
            // Without it, showing the model's state would write to the model again.
            connect(check, &QCheckBox::toggled, this, [this, i](bool on) {
                if (!updating_) model_.set_layer_on(i, on);
            });
            grid->addWidget(check, row, col);
            layer_checks_[static_cast<std::size_t>(i)] = check;
        } else {
            // A single name field carries its label ("シェープファイル名").
            const QString label =
                !def.name_label.empty() && layers.size() == 1 ? u8(def.name_label) : qs(l.caption);
            grid->addWidget(new QLabel(label, inner), row, col);
        }
        if (l.has_name) {
            auto* edit = new QLineEdit(inner);
            edit->setObjectName(QStringLiteral("name%1").arg(i));
            edit->setMinimumWidth(110);
            edit->setMaximumWidth(220);
            connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                if (!updating_) model_.set_layer_name(i, path_text(text));
            });
            grid->addWidget(edit, row, col + 1);
            layer_edits_[static_cast<std::size_t>(i)] = edit;
        }
    }
    // The empty row below the last layer and the empty column after the two check box and name
    // pairs take up the spare room, so the entries stay packed at the top left.
    grid->setRowStretch(per_column, 1);
    grid->setColumnStretch(4, 1);

    if (layers.size() > 12) {
        auto* scroll = new QScrollArea(outer);
        scroll->setWidget(inner);
        scroll->setWidgetResizable(true);
        scroll->setMinimumHeight(160);
        outer_layout->addWidget(scroll);
    } else {
        inner->setParent(outer);
        outer_layout->addWidget(inner);
    }

    add_select_buttons(outer_layout);
    return outer;
}

QWidget* ConverterView::build_items() {
    auto* outer = new QWidget(this);
    auto* layout = new QVBoxLayout(outer);
    layout->setContentsMargins(0, 0, 0, 0);
    item_list_ = make_list(outer, 1088, CdmDlgModel::item_columns());
    item_list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Replaces the minimum width from make_list, which is at most 480.
    item_list_->setMinimumWidth(560);
    layout->addWidget(item_list_);
    connect(item_list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        open_item(item_list_->indexOfTopLevelItem(item));
    });
    // Enter on the selected item opens it too (and does not reach 変換, the default button).
    item_list_->installEventFilter(this);
    add_select_buttons(layout);
    return outer;
}

// The row check also covers the -1 that indexOfTopLevelItem gives for an item that is not at the
// top level. The item dialog works on dm_ itself, so the list is refreshed whatever result the
// dialog ends with.
void ConverterView::open_item(int row) {
    if (!dm_ || row < 0 || row >= dm_->item_count()) return;
    CDmSelDlg item(*dm_, row);
    CDmSelView view(item, this);
    runner_.run(view);
    refresh();
}

bool ConverterView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == item_list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QTreeWidgetItem* item = item_list_->currentItem();
        // The current item can be unselected, for instance after a Ctrl+click, so the selection is
        // tested as well. Returning true ends the key press here; other events go on to QDialog.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && item && item->isSelected()) {
            open_item(item_list_->indexOfTopLevelItem(item));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ConverterView::add_select_buttons(QVBoxLayout* layout) {
    if (!model_.def().select_buttons) return;
    auto* row = new QHBoxLayout;
    // Ids 2 and 3: the cancel command (Escape, the close box) is 全選択.
    auto* all = make_button(this, 2, QStringLiteral("全選択"));
    auto* none = make_button(this, 3, QStringLiteral("全解除"));
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    layout->addLayout(row);
    connect(all, &QPushButton::clicked, this, [this] { model_.select_all_layers(); });
    connect(none, &QPushButton::clicked, this, [this] { model_.clear_all_layers(); });
}

QWidget* ConverterView::build_options() {
    const DialogSpec& def = model_.def();
    // Both vectors are indexed by the option's position in def.options, whatever its kind. A combo
    // option therefore leaves an empty button slot, and a radio or check option leaves a null
    // combo slot.
    option_buttons_.assign(def.options.size(), {});
    option_combos_.assign(def.options.size(), nullptr);
    bool any = false;
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int g = 0; g < static_cast<int>(def.options.size()); ++g) {
        const OptionSpec& o = def.options[static_cast<std::size_t>(g)];
        if (o.kind == OptionKind::kCombo) continue;  // shown in the 投影情報 group
        any = true;
        auto* group = new QGroupBox(u8(o.caption), box);
        group->setObjectName(QStringLiteral("option%1").arg(g));
        auto* gl = new QHBoxLayout(group);
        if (o.kind == OptionKind::kRadio) {
            auto* buttons = new QButtonGroup(group);
            for (int c = 0; c < static_cast<int>(o.choices.size()); ++c) {
                const ChoiceSpec& choice = o.choices[static_cast<std::size_t>(c)];
                auto* radio = new QRadioButton(u8(choice.caption), group);
                radio->setObjectName(QStringLiteral("radio%1").arg(choice.control_id));
                // The button's id is the choice's index, so idClicked delivers the option value
                // itself. That signal comes only from a click and not from setChecked, so the
                // handler needs no test of updating_.
                buttons->addButton(radio, c);
                gl->addWidget(radio);
                option_buttons_[static_cast<std::size_t>(g)].push_back(radio);
            }
            connect(buttons, &QButtonGroup::idClicked, this,
                    [this, g](int c) { model_.set_option(g, c); });
        } else {
            for (int c = 0; c < static_cast<int>(o.choices.size()); ++c) {
                auto* check = new QCheckBox(u8(o.choices[static_cast<std::size_t>(c)].caption), group);
                check->setObjectName(QStringLiteral("option%1_%2").arg(g).arg(c));
                gl->addWidget(check);
                option_buttons_[static_cast<std::size_t>(g)].push_back(check);
                connect(check, &QCheckBox::toggled, this, [this, g, c](bool on) {
                    if (updating_) return;
                    // A check group's value is a bit mask with bit c for choice c. From value 1,
                    // ticking choice 2 gives 1 | 4 = 5, and then clearing choice 0 gives 5 & ~1 =
                    // 4.
                    int mask = model_.option_values()[static_cast<std::size_t>(g)];
                    mask = on ? (mask | (1 << c)) : (mask & ~(1 << c));
                    model_.set_option(g, mask);
                });
            }
        }
        gl->addStretch();
        layout->addWidget(group);
    }
    if (!any) {
        // box is already a child of the dialog, so leaving it undeleted would keep a stray empty
        // widget in the window.
        delete box;
        return nullptr;
    }
    return box;
}

QWidget* ConverterView::build_projection() {
    const DialogSpec& def = model_.def();
    auto* group = new QGroupBox(QStringLiteral("投影情報"), this);
    group->setObjectName(QStringLiteral("projection"));
    auto* layout = new QVBoxLayout(group);
    // The zone and datum combo boxes (ディジタルマッピングデータ): "第 [zone] 系で [datum]".
    QHBoxLayout* combos = nullptr;
    for (int g = 0; g < static_cast<int>(def.options.size()); ++g) {
        const OptionSpec& o = def.options[static_cast<std::size_t>(g)];
        if (o.kind != OptionKind::kCombo) continue;
        if (!combos) {
            combos = new QHBoxLayout;
            combos->addWidget(new QLabel(QStringLiteral("第"), group));
        }
        auto* combo = new QComboBox(group);
        combo->setObjectName(QStringLiteral("combo%1").arg(o.control_id));
        for (const auto& c : o.choices) combo->addItem(u8(c.caption));
        combos->addWidget(combo);
        // The count is 2 only just after the first combo box: the opening label is item 1 and the
        // combo is item 2. The second combo box becomes item 4, so the label between them is added
        // once.
        if (combos->count() == 2) combos->addWidget(new QLabel(QStringLiteral("系で"), group));
        option_combos_[static_cast<std::size_t>(g)] = combo;
        // Connected after the items are added, because adding the first item to an empty combo box
        // selects it and would otherwise set the option while the window is being built. An index
        // of -1 means no selection and is not passed on.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, g](int index) {
            if (!updating_ && index >= 0) model_.set_option(g, index);
        });
    }
    if (combos) {
        combos->addStretch();
        layout->addLayout(combos);
    }
    layout->addWidget(new QLabel(QStringLiteral("投影情報ファイル(シェープ名.prj)を"), group));
    auto* row = new QHBoxLayout;
    projection_on_ = new QRadioButton(QStringLiteral("出力する"), group);
    projection_on_->setObjectName(QStringLiteral("radio1104"));
    projection_off_ = new QRadioButton(QStringLiteral("出力しない"), group);
    projection_off_->setObjectName(QStringLiteral("radio1105"));
    auto* buttons = new QButtonGroup(group);
    buttons->addButton(projection_on_, 0);
    buttons->addButton(projection_off_, 1);
    row->addWidget(projection_on_);
    row->addWidget(projection_off_);
    row->addStretch();
    layout->addLayout(row);
    // The value is 0 for writing the projection file and 1 for not writing it; refresh tests
    // projection() for 0 in the same sense.
    connect(buttons, &QButtonGroup::idClicked, this, [this](int c) { model_.set_projection(c); });
    return group;
}

QWidget* ConverterView::build_output() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("出力フォルダー"), box));
    if (model_.def().drop_edit) {
        output_ = new CDropEdit(box);
    } else {
        // Not a drop target: a dropped folder does nothing.
        output_ = new QLineEdit(box);
        output_->setAcceptDrops(false);
    }
    output_->setObjectName(QStringLiteral("edit1039"));
    row->addWidget(output_, 1);
    auto* browse = make_button(box, 1009, QStringLiteral("参照"));
    row->addWidget(browse);
    // textChanged, unlike textEdited, also reports text set by code, so a folder put in by
    // browse_output reaches the model as well. Only the writes made by refresh are held back.
    connect(output_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!updating_) model_.output_folder = path_text(text);
    });
    connect(browse, &QPushButton::clicked, this, &ConverterView::browse_output);
    // 出力形式: only the formats that apply to the data set.
    row->addWidget(new QLabel(QStringLiteral("出力形式"), box));
    format_ = new QComboBox(box);
    format_->setObjectName(QStringLiteral("outputFormat"));
    for (const OutputFormat f : model_.output_formats()) format_->addItem(qs(output_format_caption(f)));
    row->addWidget(format_);
    connect(format_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The list is fetched again on each change, and the index is checked against it, so a list
        // that is now shorter cannot be read past its end.
        const auto formats = model_.output_formats();
        if (!updating_ && index >= 0 && index < static_cast<int>(formats.size()))
            model_.set_output_format(formats[static_cast<std::size_t>(index)]);
    });
    return box;
}

QWidget* ConverterView::build_buttons() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    convert_ = make_button(box, 1, QStringLiteral("変換"));
    convert_->setDefault(true);
    close_ = make_button(box, 1084, QStringLiteral("閉じる"));
    row->addWidget(convert_);
    row->addWidget(close_);
    connect(convert_, &QPushButton::clicked, this, &ConverterView::on_convert);
    connect(close_, &QPushButton::clicked, this, [this] { model_.close(); });
    return box;
}

// Clearing the list deletes its items and with them the user's selection, so refresh calls this
// only when the rows differ from those last shown. Painting is off meanwhile, so the list is not
// redrawn half filled.
void ConverterView::fill_list(QTreeWidget* list, const std::vector<SheetRow>& rows) {
    list->setUpdatesEnabled(false);
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const SheetRow& r : rows) {
        QStringList texts;
        for (const std::string& c : r.cells) texts << qs(c);
        items << new QTreeWidgetItem(texts);
    }
    list->addTopLevelItems(items);
    size_columns(list);
    list->setUpdatesEnabled(true);
}

void ConverterView::fill_tree(QTreeWidget* tree, const std::vector<Mesh50mTrees::Node>& nodes) {
    tree->setUpdatesEnabled(false);
    tree->clear();
    for (const auto& n : nodes) {
        auto* root = new QTreeWidgetItem(QStringList{qs(n.label)});
        for (const auto& c : n.children) root->addChild(new QTreeWidgetItem(QStringList{qs(c.label)}));
        tree->addTopLevelItem(root);
        // Expansion is a state of the view, so it can only be set once the item is in the tree;
        // set earlier it would have no effect.
        root->setExpanded(n.expanded);
    }
    tree->setUpdatesEnabled(true);
}

// Gives the selected node as its top-level index and child index, with -1 as the child index for a
// top-level node. The second child of the first root is {0, 1}, and that root itself is {0, -1}.
// An item that is current but not selected counts as none.
std::optional<Mesh50mTrees::Ref> ConverterView::current_node(QTreeWidget* tree) {
    QTreeWidgetItem* item = tree->currentItem();
    if (!item || !item->isSelected()) return std::nullopt;
    if (QTreeWidgetItem* parent = item->parent())
        return Mesh50mTrees::Ref{tree->indexOfTopLevelItem(parent), parent->indexOfChild(item)};
    return Mesh50mTrees::Ref{tree->indexOfTopLevelItem(item), -1};
}

void ConverterView::on_add() {
    if (!trees_) {
        model_.add(selected_rows(data_list_));
        return;
    }
    if (const auto ref = current_node(data_list_)) trees_->add_node(*ref);
}

void ConverterView::on_remove() {
    if (!trees_) {
        model_.remove(selected_rows(target_list_));
        return;
    }
    if (const auto ref = current_node(target_list_)) trees_->remove_node(*ref);
}

// Walks the list from the top, so the rows come out in ascending order, whatever the order in
// which they were clicked. With nothing selected the result is empty.
std::vector<int> ConverterView::selected_rows(QTreeWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

// Brings the widgets in line with the model and may be called at any time after build. A call that
// arrives while one is under way returns at once. Lists and trees are refilled only when their
// content has changed, which keeps the selection and scroll position through unrelated changes
// such as ticking a layer.
void ConverterView::refresh() {
    if (updating_) return;
    updating_ = true;
    if (trees_) {
        const std::string left = tree_key(trees_->trees().left());
        const std::string right = tree_key(trees_->trees().right());
        if (left != shown_left_) {
            shown_left_ = left;
            fill_tree(data_list_, trees_->trees().left());
        }
        if (right != shown_right_) {
            shown_right_ = right;
            fill_tree(target_list_, trees_->trees().right());
        }
    } else {
        if (!same_rows(shown_data_, model_.data_rows())) {
            shown_data_ = model_.data_rows();
            fill_list(data_list_, shown_data_);
        }
        if (!same_rows(shown_target_, model_.target_rows())) {
            shown_target_ = model_.target_rows();
            fill_list(target_list_, shown_target_);
        }
    }
    count_->setText(qs(model_.selection_count_text()));

    if (dm_ && item_list_) {
        std::vector<std::vector<std::string>> items;
        // shape_name is converted first because fill_list passes all cells through the same qs.
        for (const DmItemRow& r : dm_->item_rows())
            items.push_back({r.code, r.convert, r.class_name, r.type_name, utf8_to_cp932(r.shape_name), r.field_name});
        if (items != shown_items_) {
            shown_items_ = items;
            std::vector<SheetRow> rows;
            for (auto& cells : items) rows.push_back(SheetRow{cells});
            fill_list(item_list_, rows);
        }
    }

    const auto& layers = model_.layers();
    // When the item list stands in place of the layers, layer_checks_ is empty and the loop does
    // nothing.
    for (std::size_t i = 0; i < layers.size() && i < layer_checks_.size(); ++i) {
        if (layer_checks_[i]) layer_checks_[i]->setChecked(layers[i].on);
        if (layer_edits_[i]) {
            const QString name = qs_path(layers[i].name);
            // Setting the text moves the cursor to the end, so an equal text is left alone.
            // Otherwise typing in the middle of a name would throw the cursor to the end after
            // each letter.
            if (layer_edits_[i]->text() != name) layer_edits_[i]->setText(name);
        }
    }
    const auto& values = model_.option_values();
    for (std::size_t g = 0; g < option_buttons_.size() && g < values.size(); ++g) {
        const OptionSpec& o = model_.def().options[g];
        if (o.kind == OptionKind::kCombo) {
            if (option_combos_[g]) option_combos_[g]->setCurrentIndex(values[g]);
            continue;
        }
        // A group the scan made unavailable is disabled with no choice made
        // (an exclusive radio group keeps one checked unless told otherwise).
        const bool available = model_.option_available(static_cast<int>(g));
        if (!option_buttons_[g].empty()) option_buttons_[g].front()->parentWidget()->setEnabled(available);
        // Check boxes belong to no button group, so radios is null for them and the exclusive
        // switching is passed over.
        QButtonGroup* radios = option_buttons_[g].empty() ? nullptr : option_buttons_[g].front()->group();
        if (radios) radios->setExclusive(values[g] >= 0);
        for (std::size_t c = 0; c < option_buttons_[g].size(); ++c) {
            // A radio value is the chosen index, while a check value is a mask: 5 ticks choices 0
            // and 2. A negative value ticks nothing in either kind.
            const bool on = o.kind == OptionKind::kRadio ? values[g] == static_cast<int>(c)
                                                         : values[g] >= 0 && ((values[g] >> c) & 1) != 0;
            // In an exclusive group Qt refuses to uncheck the checked button. Going from choice 0
            // to choice 2, the call for 0 is ignored, and the later call that checks 2 clears 0.
            option_buttons_[g][c]->setChecked(on);
        }
        if (radios) radios->setExclusive(true);
    }
    (model_.projection() == 0 ? projection_on_ : projection_off_)->setChecked(true);
    projection_on_->setEnabled(model_.projection_enabled());
    projection_off_->setEnabled(model_.projection_enabled());

    const QString folder = qs_path(model_.output_folder);
    if (output_->text() != folder) output_->setText(folder);
    {
        const auto formats = model_.output_formats();
        const auto at = std::find(formats.begin(), formats.end(), model_.output_format());
        // A format that is not in the list shows the first entry. As updating_ is set, this
        // changes only the display and not the model's format.
        format_->setCurrentIndex(at == formats.end() ? 0 : static_cast<int>(at - formats.begin()));
    }

    // 変換 and 閉じる are disabled while a conversion runs, under the wait cursor.
    const bool running = model_.running();
    convert_->setEnabled(!running);
    close_->setEnabled(!running);
    // Override cursors form a stack, so each one set needs exactly one restore. Acting only when
    // the running state changes keeps them paired however often refresh runs in between.
    if (running != was_running_) {
        if (running)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
        was_running_ = running;
    }
    updating_ = false;

    // A close requested during a run waits for a refresh that finds the run over. done is used
    // because reject is overridden and may select all layers instead of closing.
    if (model_.close_requested() && !running) done(QDialog::Rejected);
}

void ConverterView::on_convert() {
    if (model_.running()) return;
    // Takes the folder straight from the field, so the run uses what is on display even if the
    // model's copy differs.
    model_.output_folder = path_text(output_->text());
    // The run writes the format chosen in the dialog.
    OutputOptions options = output_options();
    options.format = model_.output_format();
    {
        // Only the format differs from the current output options. The inner block ends the life
        // of scoped right after the conversion, before the window is refreshed.
        const ScopedOutputOptions scoped(options);
        model_.convert();
    }
    refresh();
}

void ConverterView::search() {
    CSaerchName dlg(this);
    if (runner_.run(dlg) != QDialog::Accepted) return;
    search_and_add(model_, cp(dlg.text()));
}

void ConverterView::pick_municipalities() {
    // The view refers to pick, so pick is declared first and outlives it. The chosen codes are
    // read only after the view was accepted, which requires that the model took the selection;
    // cancelling adds nothing.
    CAddSelDlg pick(host_, municipalities_of_area(load_municipality_table(host_), pick_list_area(model_)));
    CAddSelView view(pick, this);
    if (runner_.run(view) != QDialog::Accepted) return;
    add_municipality_sheets(model_, pick.rows(), pick.chosen_codes());
}

void ConverterView::browse_output() {
    QString start = output_->text();
    // The empty text needs its own test, because QDir takes an empty path as the current
    // directory, which exists.
    if (start.isEmpty() || !QDir(start).exists()) start = QDir::homePath();
    const QString chosen = runner_.choose_folder(
        this, QStringLiteral("シェープファイルを格納するフォルダーを選択してください。"), start);
    // An empty result leaves the field as it was. Otherwise setText raises textChanged, which
    // stores the folder in the model.
    if (!chosen.isEmpty()) output_->setText(chosen);
}

// Escape and the close box arrive here. During a run they do nothing. In dialogs with the select
// buttons they tick all layers and the window stays open; elsewhere the model is asked to close,
// and refresh ends the dialog.
void ConverterView::reject() {
    if (model_.running()) return;
    if (model_.def().select_buttons)
        model_.select_all_layers();
    else
        model_.close();
}

}  // namespace grivlet::app
