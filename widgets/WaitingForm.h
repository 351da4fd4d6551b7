#pragma once
// Busy overlay: a dark translucent veil with the waiting animation and "正在加载，请稍候……".
// The caller lays it over the area to cover, shows it and closes it.

#include <QWidget>

class QMovie;

namespace Ui {
class WaitingForm;
}

class WaitingForm : public QWidget
{
    Q_OBJECT
public:
    explicit WaitingForm(QWidget *parent = nullptr);
    ~WaitingForm() override;

private:
    Ui::WaitingForm *ui;
    QMovie *m_movie = nullptr;
};
