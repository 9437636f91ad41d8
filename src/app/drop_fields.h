// Folder fields that take a folder or file dropped from the desktop: CDropEdit
// (the output-folder edit of the converter dialogs) and CDropCombo (the combo
// box of the input-folder dialog). The first dropped item sets the text: a
// folder as it is, a file cut to its folder with the trailing separator.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <optional>

class QMimeData;

namespace grivlet::app {

// The text a drop leaves in a folder field, or nullopt when the drop changes
// nothing (no local file, or a name shorter than two characters).
std::optional<QString> dropped_text(const QMimeData* mime);

class CDropEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CDropEdit(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class CDropCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CDropCombo(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace grivlet::app
