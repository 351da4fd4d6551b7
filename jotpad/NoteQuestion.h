#pragma once
#include <QDialog>

namespace jotpad {

namespace Ui {
class NoteQuestion;
}

// A question asked before something the user cannot have back, in the look of every other
// question of the programs: a frameless dialog over its window drawn on the dialogs' artwork
// (platform/FramelessLook), titled "提示", the question, and two buttons in Jotpad's colour, the
// action's (its caption given) and 取消, with a close button whose key is Esc.
//
// It opens with the keys on 取消, the default button: Return keeps everything. 取消, the close
// button and Esc only close it; the action's button emits confirmed() and closes it. Modal to
// its window, kept above the others, moved by its artwork and deleted when it closes.
class NoteQuestion : public QDialog
{
    Q_OBJECT
public:
    NoteQuestion(const QString &question, const QString &action, QWidget *parent);
    ~NoteQuestion() override;

    QString message() const;

signals:
    void confirmed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::NoteQuestion *ui;
};

} // namespace jotpad
