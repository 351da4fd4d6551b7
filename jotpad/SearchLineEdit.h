#pragma once
#include <QLineEdit>

class QPushButton;

namespace jotpad {


// Search field with a clear button that shows while there is text.
class SearchLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit SearchLineEdit(QWidget *parent = nullptr);
    QPushButton *clearButton() const { return m_clearButton; }

public slots:
    void receiveTextChanged(const QString &arg1);
    void receiveClearText();

private:
    QPushButton *m_clearButton;
};

} // namespace jotpad
