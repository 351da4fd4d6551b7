#pragma once
// Preview of the scrambling tool: the last decoded picture, drawn over the whole widget.

#include <QImage>
#include <mutex>
#include <QWidget>

class EncryVideoDrawWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EncryVideoDrawWidget(QWidget *parent = nullptr);
    void setImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    mutable std::mutex m_lock;
    QImage m_image;
};
