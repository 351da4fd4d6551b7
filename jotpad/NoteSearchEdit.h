#pragma once
#include <QLineEdit>

class QIcon;
class QPushButton;

namespace jotpad {


// Search field with a clear button that shows while there is text.
class NoteSearchEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NoteSearchEdit(QWidget *parent = nullptr);
    QPushButton *clearButton() const { return m_clearButton; }
    // The clear button's icon, drawn at 16 × 16 for pixel ratios 1 and 2.
    static QIcon clearIcon();

public slots:
    void receiveTextChanged(const QString &arg1);
    void receiveClearText();

private:
    QPushButton *m_clearButton;
};

} // namespace jotpad
