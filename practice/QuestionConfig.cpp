/*
 * Runs the practice settings dialog. Each choice is written to the program's configuration as soon
 * as it is made, through PublicData::setConfigValue. The confirm button also emits all the
 * settings together and closes. The background and font pickers are separate windows, created on
 * their first use and reused afterwards. Each picker's choice comes back through receiveCellData
 * or receiveCellFontData, which store it and refresh the controls. The page size passes through
 * sanePageSize wherever it is read, so values outside 1 to 100 become 1 or 100.
 */
#include "practice/QuestionConfig.h"
#include "ui_QuestionConfig.h"

#include <QMouseEvent>
#include <QRegularExpressionValidator>

#include "practice/CellBk.h"
#include "practice/FontBk.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "widgets/FramelessDialog.h"

namespace {
const int kMaxPageSize = 100;
}

QuestionConfig::QuestionConfig(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestionConfig)
{
    // setupUi runs inside setUp's callback, so the generated controls exist before closeButton and
    // the validator use them.
    FramelessDialog::setUp(this, FramelessDialog::Kind::Dialog, FramelessDialog::Option::Movable | FramelessDialog::Option::Artwork,
                           [this] { ui->setupUi(this); });
    FramelessDialog::closeButton(ui->pushButton_exit);
    // Whole numbers from 1 to 100 (an empty field while typing).
    ui->lineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(100|[1-9][0-9]?)?$")), ui->lineEdit));
}

QuestionConfig::~QuestionConfig()
{
    // The pickers are created without a parent, so they are top-level windows and must be deleted
    // here.
    delete m_cellBk;
    delete m_fontBk;
    delete ui;
}

int QuestionConfig::sanePageSize(int count)
{
    // For example, 0 becomes 1 and 150 becomes 100.
    return qBound(1, count, kMaxPageSize);
}

int QuestionConfig::pageSize() const
{
    // An empty field converts to 0, so it reads as 1.
    return sanePageSize(ui->lineEdit->text().toInt());
}

void QuestionConfig::showSwitch(bool on)
{
    ui->toolButton->setChecked(on);
    ui->toolButton->setStyleSheet(on ? QStringLiteral("border-image: url(:/QuestionCell/images/QuestionCell/btncheckon.png);")
                                     : QStringLiteral("border-image: url(:/QuestionCell/images/QuestionCell/btncheckoff.png);"));
}

void QuestionConfig::setConfig(QString picture, QString colour, QString fontSize, int count, bool showAnswer)
{
    m_picture = picture;
    m_colour = colour;
    ui->pushButton_bk->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/QuestionCell/images/QuestionCell/%1);}").arg(picture));
    showSwitch(showAnswer);
    // A count of 0 shows as 1.
    ui->lineEdit->setText(QString::number(count == 0 ? 1 : sanePageSize(count)));
    // This also writes the font size back to the configuration.
    receiveCellFontData(fontSize);
}

void QuestionConfig::receiveCellFontData(QString font)
{
    m_fontSize = font;
    PublicData::getPublicData()->setConfigValue(PublicIniData::getPublicIniData()->questionFontKey, font);
    const int size = font.toInt();
    // Only these three ranges relabel the button, so sizes 11 and 13 keep the previous label.
    if (size <= 10)
        ui->pushButton_font->setText(QStringLiteral("小"));
    else if (size == 12)
        ui->pushButton_font->setText(QStringLiteral("中"));
    else if (size >= 14)
        ui->pushButton_font->setText(QStringLiteral("大"));
    // The button text is drawn in the chosen size, so it previews that size.
    ui->pushButton_font->setStyleSheet(
        QStringLiteral("border-image:none;border:0px;font: %1pt \"微软雅黑\";color: rgb(90, 90, 90);").arg(font));
}

void QuestionConfig::receiveCellData(QString bkname, QString bk)
{
    m_picture = bkname;
    m_colour = bk;
    PublicIniData *ini = PublicIniData::getPublicIniData();
    PublicData::getPublicData()->setConfigValue(ini->questionColorKey, bk);
    PublicData::getPublicData()->setConfigValue(ini->questionButtonKey, bkname);
    // The controls are refreshed with the new picture, while the field's count and the switch
    // state are kept as they are.
    setConfig(bkname, bk, m_fontSize, ui->lineEdit->text().toInt(), ui->toolButton->isChecked());
}

void QuestionConfig::on_toolButton_clicked(bool checked)
{
    showSwitch(checked);
    // The switch is stored as "2" when on and "1" when off.
    PublicData::getPublicData()->setConfigValue(PublicIniData::getPublicIniData()->isCheckedKey,
                                                checked ? QStringLiteral("2") : QStringLiteral("1"));
}

QPoint QuestionConfig::pickerPosition(const QWidget *button)
{
    // Just below the control, from its left edge.
    return button->mapToGlobal(QPoint(0, button->height()));
}

void QuestionConfig::on_pushButton_font_clicked()
{
    // Each picker is created and connected once, so a later click shows the same window without
    // adding a second connection.
    if (!m_fontBk) {
        m_fontBk = new FontBk;
        connect(m_fontBk, &FontBk::sendFontData, this, &QuestionConfig::receiveCellFontData);
    }
    if (m_cellBk)
        m_cellBk->close(); // one picker at a time
    // Placed before it is shown, so the window manager maps it where it belongs.
    m_fontBk->move(pickerPosition(ui->pushButton_font));
    m_fontBk->show();
}

void QuestionConfig::on_pushButton_bk_clicked()
{
    if (!m_cellBk) {
        m_cellBk = new CellBk;
        connect(m_cellBk, &CellBk::sendBkData, this, &QuestionConfig::receiveCellData);
    }
    if (m_fontBk)
        m_fontBk->close(); // one picker at a time
    m_cellBk->move(pickerPosition(ui->pushButton_bk));
    m_cellBk->show();
}

void QuestionConfig::on_pushButton_saveConfig_clicked()
{
    // The page size is stored as a plain number within the sane range.
    const int count = pageSize();
    // The field is rewritten with the number actually used, so an empty or out-of-range entry
    // shows what was saved.
    ui->lineEdit->setText(QString::number(count));
    PublicData::getPublicData()->setConfigValue(PublicIniData::getPublicIniData()->questionCellCountKey,
                                                QString::number(count));
    emit sendQuestionConfig(m_picture, m_colour, m_fontSize, count, ui->toolButton->isChecked());
    close();
}

void QuestionConfig::on_pushButton_exit_clicked()
{
    close();
}
