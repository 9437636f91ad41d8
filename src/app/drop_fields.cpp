/*
 * Turns a drop from the desktop into the text of a folder field. Both widgets follow the same
 * path: enter and move events take or refuse the drag by whether it carries URLs, and the drop
 * event hands its data to dropped_text and writes the result only if there is one. Neither widget
 * keeps state of its own for this.
 */
#include "app/drop_fields.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "dialogs/folder_history.h"

namespace grivlet::app {

std::optional<QString> dropped_text(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = mime->urls();
    if (urls.isEmpty()) return std::nullopt;
    // Further dropped items are ignored.
    const QString local = urls.first().toLocalFile();
    // The path goes to the folder rule as bytes in the file system's encoding and comes back
    // through the matching decode. A first URL that is not a local file arrives here as an empty
    // string.
    const std::optional<std::string> text =
        dropped_folder_text(QFile::encodeName(local).toStdString());
    if (!text) return std::nullopt;
    return QFile::decodeName(QByteArray::fromStdString(*text));
}

namespace {

// Only dropped files and folders are taken; dragged text is not.
template <class Event>
void accept_urls(Event* event) {
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

}  // namespace

CDropEdit::CDropEdit(QWidget* parent) : QLineEdit(parent) { setAcceptDrops(true); }

void CDropEdit::dragEnterEvent(QDragEnterEvent* event) { accept_urls(event); }
void CDropEdit::dragMoveEvent(QDragMoveEvent* event) { accept_urls(event); }

void CDropEdit::dropEvent(QDropEvent* event) {
    if (const auto text = dropped_text(event->mimeData())) setText(*text);
    event->acceptProposedAction();
}

CDropCombo::CDropCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The line edit forwards drops to the combo box.
    auto* edit = new QLineEdit(this);
    // With its own drops on, the line edit would handle the drop itself and CDropCombo::dropEvent
    // would not run.
    edit->setAcceptDrops(false);
    setLineEdit(edit);
    setInsertPolicy(QComboBox::NoInsert);
    setAcceptDrops(true);
}

void CDropCombo::dragEnterEvent(QDragEnterEvent* event) { accept_urls(event); }
void CDropCombo::dragMoveEvent(QDragMoveEvent* event) { accept_urls(event); }

void CDropCombo::dropEvent(QDropEvent* event) {
    if (const auto text = dropped_text(event->mimeData())) setEditText(*text);
    event->acceptProposedAction();
}

}  // namespace grivlet::app
