#pragma once
// What the message box (MyMessageBox) and the confirmation dialog (ChoiceDialog) share: a
// frameless modal dialog window kept above the others and moved by its artwork (a dialog window
// also when a page is its parent), a title, a word-wrapped message and text buttons in the skin
// colour. Each subclass brings its form and what its buttons do.

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QPushButton;

class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    void setTitle(const QString &title);
    void setMessage(const QString &message);
    QString message() const;
    // Skin colour of the text buttons; an empty colour changes nothing.
    void setButtonColor(const QString &color);

protected:
    explicit MessageDialog(QWidget *parent);
    // Called once by the subclass with its setupUi(), which runs between the dialog's window flags
    // and the rest of its set-up (widgets/FramelessDialog.h).
    void makeForm(const std::function<void()> &setupUi);
    // Called once by the subclass after makeForm(): the form's title and message labels and its
    // text buttons.
    void setUpForm(QLabel *title, QLabel *message, const QList<QPushButton *> &textButtons);

private:
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QList<QPushButton *> m_textButtons;
};
