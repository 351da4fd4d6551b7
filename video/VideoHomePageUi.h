#pragma once
// The introduction page of the video section: a fixed text about the lessons.

#include <QString>
#include <QWidget>

namespace Ui {
class VideoHomePageUi;
}

class VideoHomePageUi : public QWidget
{
    Q_OBJECT
public:
    explicit VideoHomePageUi(QWidget *parent = nullptr);
    ~VideoHomePageUi() override;

private:
    Ui::VideoHomePageUi *ui;
};
