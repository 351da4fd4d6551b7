#pragma once
// A module button of the main window's title bar: an animated picture, one of the 25 frames of a
// strip (drawn from the strip itself, not from copies of its frames), the module name below it,
// an optional rounded colour plate and a veil when selected.

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QVariant>

class QVariantAnimation;

class NavigateButton : public QPushButton
{
    Q_OBJECT
public:
    explicit NavigateButton(QWidget *parent = nullptr);
    ~NavigateButton() override;

    // Text, plate colour, plate name (empty: the plate is painted), enter strip, leave strip
    // (empty: none). Called once per button.
    void init(const QString &text, const QColor &color, const QString &plateName,
              const QString &enterStrip, const QString &leaveStrip);
    // The same with the enter strip decoded already (the pixmap of that file) and no leave strip.
    void init(const QString &text, const QColor &color, const QString &plateName, const QPixmap &enterStrip);
    int getIndex() const;
    void setIndex(int index);
    void setSelected(bool selected);
    bool isSelected() const;

signals:
    void sendButtonEnter(int index);
    void sendButtonLeave(int index);

public slots:
    void entervaluechange(QVariant value);
    void leavevaluechange(QVariant value);

    // The size its form gives it (its least size); with none, a push button's.
    QSize sizeHint() const override;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp(const QString &text, const QColor &color, const QString &plateName, const QPixmap &enter,
               const QPixmap &leave, bool hasLeave);
    QVariantAnimation *makeAnimation();

    QVariantAnimation *m_enterAnimation = nullptr;
    QVariantAnimation *m_leaveAnimation = nullptr;
    QPixmap m_enterStrip; // null: no picture
    QPixmap m_leaveStrip; // given (it may be null) when there is a leave animation
    QString m_plateName;
    int m_enterIndex = 0;
    int m_leaveIndex = 0;
    bool m_hovering = false;
    bool m_outside = true;
    QString m_text;
    QColor m_color;
    bool m_selected = false;
    int m_index = 0;
    int m_frameHeight = 0;
    int m_frameWidth = 0;
};
