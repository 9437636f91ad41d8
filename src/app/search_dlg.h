// CSaerchName ("検索"): the text that the sheet search of a converter dialog looks for.
#pragma once

#include <QDialog>

class QLineEdit;

namespace grivlet::app {

class CSaerchName : public QDialog {
    Q_OBJECT
public:
    explicit CSaerchName(QWidget* parent = nullptr);
    QString text() const;

private:
    QLineEdit* edit_;  // 1060
};

}  // namespace grivlet::app
