/*
 * Implements the calculator. CalculatorEngine keeps the shown text, an accumulator, a pending
 * operator, and the operator and operand that a repeated "=" reuses, and press() turns each key
 * into changes of these. CalculatorWindow lays out a 5×4 grid of unfocusable buttons and sends
 * each click, or each matching keyboard key, through its own press(), which forwards the key to
 * the engine and copies the engine's display into the label. Division by zero or a result that is
 * not finite clears the engine and shows a message, and the next key starts afresh.
 */
#include "platform/CalculatorWindow.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "platform/FocusFrame.h"

namespace {
// Counts only digits, so a sign or decimal point uses up no place: "-1.5" counts 2.
const int kMaxDigits = 16;
const QString kDivideByZero = QStringLiteral("不能除以零");
const QString kOverflow = QStringLiteral("溢出");
} // namespace

QString CalculatorEngine::format(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    // Twelve significant digits in 'g' form, so 1/3 shows 0.333333333333 and 1e20 shows 1e+20.
    return QString::number(value, 'g', 12);
}

void CalculatorEngine::clear()
{
    m_display = QStringLiteral("0");
    m_accumulator = 0;
    m_operator.clear();
    m_lastOperator.clear();
    m_lastOperand = 0;
    m_startNew = true;
    m_error = false;
}

// Folds right into the accumulator with the pending operator; with none pending, right becomes the
// result. On a zero divisor or a non-finite result the whole state is cleared and the message is
// shown, and false tells press() to stop.
bool CalculatorEngine::apply(double right)
{
    double result = m_accumulator;
    if (m_operator == QLatin1String("+"))
        result = m_accumulator + right;
    else if (m_operator == QLatin1String("-"))
        result = m_accumulator - right;
    else if (m_operator == QLatin1String("*"))
        result = m_accumulator * right;
    else if (m_operator == QLatin1String("/")) {
        if (right == 0) {
            clear();
            m_display = kDivideByZero;
            m_error = true;
            return false;
        }
        result = m_accumulator / right;
    } else {
        result = right;
    }
    // For example, 1e200 * 1e200 is infinity, which shows 溢出 rather than inf.
    if (!std::isfinite(result)) {
        clear();
        m_display = kOverflow;
        m_error = true;
        return false;
    }
    m_accumulator = result;
    m_display = format(result);
    return true;
}

void CalculatorEngine::press(const QString &key)
{
    if (key == QLatin1String("C")) {
        clear();
        return;
    }
    if (m_error)
        clear(); // any key after an error starts afresh
    const bool digit = key.size() == 1 && key.at(0).isDigit();
    // After an operator or "=", a digit or "." starts a new figure, and "." alone gives "0.".
    if (digit || key == QLatin1String(".")) {
        if (m_startNew) {
            m_display = digit ? key : QStringLiteral("0.");
            m_startNew = false;
            return;
        }
        if (key == QLatin1String(".")) {
            if (!m_display.contains(QLatin1Char('.')))
                m_display += key;
            return;
        }
        int digits = 0;
        for (const QChar c : qAsConst(m_display))
            digits += c.isDigit() ? 1 : 0;
        if (digits >= kMaxDigits)
            return;
        // A lone 0 (or -0 left by ± and backspace) is replaced, not extended, so 0 then 7 shows 7,
        // not 07.
        if (m_display == QLatin1String("0"))
            m_display = key;
        else if (m_display == QLatin1String("-0"))
            m_display = QStringLiteral("-") + key;
        else
            m_display += key;
        return;
    }
    const double shown = m_display.toDouble();
    if (key == QLatin1String("+") || key == QLatin1String("-") || key == QLatin1String("*") || key == QLatin1String("/")) {
        // Chained operators: in 2+3*, the pending + is applied to 3 first and 5 is shown.
        // Operators pressed in a row (2+*) only swap the operator, and after "=" the shown result
        // becomes the accumulator.
        if (!m_operator.isEmpty() && !m_startNew) {
            if (!apply(shown))
                return;
        } else if (m_operator.isEmpty() || !m_startNew) {
            m_accumulator = shown;
        }
        m_operator = key;
        m_lastOperator.clear();
        m_startNew = true;
        return;
    }
    if (key == QLatin1String("=")) {
        if (!m_operator.isEmpty()) {
            // "5+=" takes the shown figure as the second operand.
            m_lastOperator = m_operator;
            m_lastOperand = shown;
            if (!apply(shown))
                return;
            m_operator.clear();
        } else if (!m_lastOperator.isEmpty()) {
            m_accumulator = shown;
            m_operator = m_lastOperator;
            if (!apply(m_lastOperand))
                return;
            m_operator.clear();
        }
        m_startNew = true;
        return;
    }
    if (key == QLatin1String("%")) {
        // With no pending operator, % divides the shown figure by 100 (50 gives 0.5). With one
        // pending, it takes that percent of the accumulator, so 200+10% shows 20 and "=" then
        // gives 220.
        const double value = m_operator.isEmpty() ? shown / 100 : m_accumulator * shown / 100;
        m_display = format(value);
        m_startNew = false;
        return;
    }
    if (key == QStringLiteral("±")) {
        if (m_display.startsWith(QLatin1Char('-')))
            m_display.remove(0, 1);
        else if (m_display != QLatin1String("0"))
            m_display.prepend(QLatin1Char('-'));
        return;
    }
    if (key == QStringLiteral("⌫")) {
        // Backspace edits only a figure being typed, not a result; removing the last digit of 5 or
        // -5 leaves 0.
        if (m_startNew)
            return;
        m_display.chop(1);
        if (m_display.isEmpty() || m_display == QLatin1String("-"))
            m_display = QStringLiteral("0");
        return;
    }
}

void CalculatorEngine::pressAll(const QString &keys)
{
    // Each character is one key, so only single-character keys can be driven this way.
    for (const QChar c : keys)
        press(QString(c));
}

CalculatorWindow::CalculatorWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("计算器"));
    setFixedSize(260, 330);
    setStyleSheet(QStringLiteral(
        "QWidget{background-color: rgb(240,240,240);font: 12pt \"微软雅黑\";}"
        "QPushButton{background-color: white;border:1px solid rgb(200,200,200);border-radius:3px;min-height:40px;}"
        "QPushButton:hover{background-color: rgb(229,241,251);}"
        "QPushButton:pressed{background-color: rgb(204,228,247);}"
        "QPushButton#equals{background-color: rgb(0,120,215);color:white;}"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    m_display = new QLabel(m_engine.display(), this);
    m_display->setObjectName(QStringLiteral("display"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setMinimumHeight(48);
    m_display->setStyleSheet(QStringLiteral("background-color: white;border:1px solid rgb(200,200,200);"
                                            "font: 20pt \"微软雅黑\";padding-right:6px;"));
    layout->addWidget(m_display);
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    // These strings are what press() receives; only the labels change to ×, ÷ and −, so the engine
    // keeps the ASCII operators.
    const char *keys[5][4] = {{"C", "⌫", "%", "/"},
                              {"7", "8", "9", "*"},
                              {"4", "5", "6", "-"},
                              {"1", "2", "3", "+"},
                              {"±", "0", ".", "="}};
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString key = QString::fromUtf8(keys[row][column]);
            QString label = key;
            if (key == QLatin1String("*"))
                label = QStringLiteral("×");
            else if (key == QLatin1String("/"))
                label = QStringLiteral("÷");
            else if (key == QLatin1String("-"))
                label = QStringLiteral("−");
            auto *button = new QPushButton(label, this);
            // Each key of the calculator has its key on the keyboard, named in its tool tip: no
            // key takes the focus, so Return is always "=", never a framed key pressed again.
            button->setFocusPolicy(Qt::NoFocus);
            FocusFrame::keyInstead(button, keyboardKey(key));
            if (key == QLatin1String("="))
                button->setObjectName(QStringLiteral("equals"));
            connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
            grid->addWidget(button, row, column);
        }
    }
    layout->addLayout(grid);
}

// Digits, ".", the operators and % are typed as themselves, so they are returned unchanged.
QString CalculatorWindow::keyboardKey(const QString &key)
{
    if (key == QLatin1String("="))
        return QStringLiteral("Enter");
    if (key == QLatin1String("C"))
        return QStringLiteral("Delete");
    if (key == QStringLiteral("⌫"))
        return QStringLiteral("Backspace");
    if (key == QStringLiteral("±"))
        return QStringLiteral("F9");
    return key;
}

QString CalculatorWindow::display() const
{
    return m_display->text();
}

void CalculatorWindow::press(const QString &key)
{
    m_engine.press(key);
    m_display->setText(m_engine.display());
}

void CalculatorWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Equal:
        press(QStringLiteral("="));
        return;
    case Qt::Key_Backspace:
        press(QStringLiteral("⌫"));
        return;
    case Qt::Key_Delete:
        press(QStringLiteral("C"));
        return;
    case Qt::Key_F9:
        press(QStringLiteral("±"));
        return;
    case Qt::Key_Escape:
        // Left by the keys, as every window of the program, with or without a window manager;
        // the window it came from takes the keys back.
        close();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Other typed characters count only if they are in this set; this is how Shift-typed "+" and
    // "*" arrive. Anything else goes to QWidget's default handling.
    if (text.size() == 1 && QStringLiteral("0123456789.+-*/%").contains(text)) {
        press(text);
        return;
    }
    QWidget::keyPressEvent(event);
}
