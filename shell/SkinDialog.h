#pragma once
// The skin chooser: a small frameless panel inside the main window with the eight preset skins
// as coloured buttons. Choosing one sends its name, main colour and light colour; the panel
// stays open until the pointer leaves it, Esc is pressed or the mouse is pressed elsewhere. It
// can be dragged.

#include <QDialog>
#include <QPoint>
#include <QString>

namespace Ui {
class SkinDialog;
}

class SkinDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SkinDialog(QWidget *parent = nullptr);
    ~SkinDialog() override;

    // The skin of preset button n (1 to 8).
    static QString skinOfButton(int n);

signals:
    void sendSkinDialogColor(QString skinimage, QString color, QString hovercolor);

private slots:
    void on_pushButton_skinBlue_clicked();
    void on_pushButton_skinGreen_clicked();
    void on_pushButton_skinPink_clicked();
    void on_pushButton_skinBack_clicked();
    void on_pushButton_skin5_clicked();
    void on_pushButton_skin6_clicked();
    void on_pushButton_skin7_clicked();
    void on_pushButton_skin8_clicked();
    void on_pushButton_custom_clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void choose(int n);

    Ui::SkinDialog *ui;
};
