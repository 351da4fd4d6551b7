#pragma once
// The player's seek slider: a press jumps to the pointer, and press, drag and release are
// reported with the position computed from the pointer (beyond the ends while dragging past
// them), without the slider's own dragging. The release reports where the pointer was let go.

#include <QSlider>

class CusSlider : public QSlider
{
    Q_OBJECT
public:
    explicit CusSlider(QWidget *parent = nullptr);

signals:
    void sendCusSliderPress(int pos);
    void sendCusSliderMove(int pos);
    void sendCusSliderRelease(int pos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int valueAt(const QMouseEvent *event) const;

    bool m_pressed = false;
    int m_lastMove = 0;
};
