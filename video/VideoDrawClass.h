#pragma once
// The player's drawing area: a native child window that the media engine's SDL surface draws
// into. It takes no input of its own (disabled); while the engine draws, Qt paints nothing
// over it.

#include <QWidget>

class VideoDrawClass : public QWidget
{
    Q_OBJECT
public:
    explicit VideoDrawClass(QWidget *parent = nullptr);

    // While the engine owns the area Qt leaves its pixels alone.
    void setEngineDrawing(bool drawing);

signals:
    void resized(int width, int height);

protected:
    void resizeEvent(QResizeEvent *event) override;
};
