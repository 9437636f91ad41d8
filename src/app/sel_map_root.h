// CSelMapRoot: the input-folder dialog ("数値地図フォルダーの指定"): a prompt, the
// folder field with the history of the five most recent folders, 参照, OK and
// ｷｬﾝｾﾙ. The history itself is dialogs/folder_history.h.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <string>

#include "app/dialog_runner.h"

class QLabel;
class QPushButton;

namespace grivlet::app {

class CDropCombo;

class CSelMapRoot : public QDialog, public InitDialog {
    Q_OBJECT
public:
    explicit CSelMapRoot(DialogRunner& runner, QWidget* parent = nullptr);

    void set_prompt(const QString& prompt);
    QString prompt() const { return prompt_; }

    // Loads the history into the list; the field shows Path1 when there is one,
    // otherwise what was typed last. Runs at every modal run.
    void init_dialog() override;

    // After OK: the folder as typed (program text) and the folder for the
    // converter dialog (one trailing separator dropped).
    const std::string& folder_text() const { return folder_text_; }
    std::filesystem::path result_folder() const { return result_folder_; }

    // Records the folder text in the history; called once the converter dialog
    // for the folder has run.
    void record_history();

    CDropCombo* combo() const { return combo_; }

public slots:
    void accept() override;

private:
    void browse();

    DialogRunner& runner_;
    QString prompt_;
    std::string folder_text_;
    std::filesystem::path result_folder_;
    QLabel* prompt_label_;
    CDropCombo* combo_;
};

}  // namespace grivlet::app
