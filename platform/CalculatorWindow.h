#pragma once
// Our own small calculator, opened when the desktop has none: the four operations, percent,
// sign, backspace and clear, worked as a pocket calculator works (each operator applies what
// was pending before it). Keys: digits, ".", + - * /, %, Enter or "=", Backspace, Delete (clear),
// F9 (sign), each named in its button's tool tip; no button takes the focus, so Return is "="
// whatever was clicked before. Esc closes the window.

#include <QString>
#include <QWidget>

class QLabel;

// The arithmetic of the calculator, without widgets.
class CalculatorEngine
{
public:
    // Keys: "0"-"9", ".", "+", "-", "*", "/", "=", "%", "±", "⌫", "C".
    void press(const QString &key);
    // Presses every key of a text in turn ("12+3=").
    void pressAll(const QString &keys);
    QString display() const { return m_display; }
    bool hasError() const { return m_error; }

    static QString format(double value);

private:
    bool apply(double right);
    void clear();

    QString m_display = QStringLiteral("0");
    double m_accumulator = 0;
    QString m_operator;
    bool m_startNew = true;
    bool m_error = false;
    // What "=" repeats when pressed again.
    QString m_lastOperator;
    double m_lastOperand = 0;
};

class CalculatorWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CalculatorWindow(QWidget *parent = nullptr);

    QString display() const;
    void press(const QString &key);
    // The keyboard key of a calculator key ("Enter" for "=").
    static QString keyboardKey(const QString &key);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    CalculatorEngine m_engine;
    QLabel *m_display = nullptr;
};
