#pragma once
// The practice settings dialog ("基本设置") of the chapter practice page: questions per page
// (1 to 100), the background colour and font size of the question list (two pop-up pickers)
// and the answer display switch. Every choice is written to Config.ini (section QuestionCell)
// as it is made; "确  定" also hands the settings to the page.

#include <QDialog>
#include <QPoint>
#include <QString>

class CellBk;
class FontBk;

namespace Ui {
class QuestionConfig;
}

class QuestionConfig : public QDialog
{
    Q_OBJECT
public:
    explicit QuestionConfig(QWidget *parent = nullptr);
    ~QuestionConfig() override;

    // Fills the controls with the page's settings.
    void setConfig(QString picture, QString colour, QString fontSize, int count, bool showAnswer);

    // The page size the field stands for: its number within 1 to 100 (1 for an empty field).
    int pageSize() const;
    static int sanePageSize(int count);
    CellBk *cellPicker() const { return m_cellBk; }
    FontBk *fontPicker() const { return m_fontBk; }

signals:
    void sendQuestionConfig(QString picture, QString colour, QString fontSize, int count, bool showAnswer);

public slots:
    void on_pushButton_exit_clicked();
    void on_toolButton_clicked(bool checked);
    void on_pushButton_font_clicked();
    void on_pushButton_bk_clicked();
    void on_pushButton_saveConfig_clicked();
    void receiveCellFontData(QString font);
    void receiveCellData(QString bkname, QString bk);

private:
    void showSwitch(bool on);
    // Where a picker opens: below its control, at the control's left edge (global).
    static QPoint pickerPosition(const QWidget *button);

    Ui::QuestionConfig *ui;
    QString m_colour;
    QString m_picture;
    QString m_fontSize;
    CellBk *m_cellBk = nullptr;
    FontBk *m_fontBk = nullptr;
};
