/*
 * A themed list row: the constructor builds the form and follows the theme, hover swaps the body
 * style sheet between a plain and a tinted version, and the start button or a double-click calls
 * the virtual requestOpen, which subclasses replace to send their own signal.
 */
#include "papers/PaperRowCell.h"

#include <QMouseEvent>

#include "ui_PaperRowCell.h"
#include "widgets/Theme.h"

namespace {
// Both sheets draw the same grey bottom rule; the hover sheet adds a background in the theme's
// light colour, filled into %1.
const char *const kNormalRow = "QWidget{border-bottom:1px solid rgba(230,230,230,255);background-color: none;}"
                               "QLabel{border:0px;background:none;}";
const char *const kHoverRow = "QWidget{;background-color: rgba(%1);border-bottom:1px solid rgba(230,230,230,255);}"
                              "QLabel{border:0px;background:none;}";
} // namespace

PaperRowCell::PaperRowCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PaperRowCell)
{
    ui->setupUi(this);
    ui->pushButton_startquestion->show();
    Theme::follow(this, [this] { applySkin(); });
}

PaperRowCell::~PaperRowCell()
{
    delete ui;
}

QString PaperRowCell::buttonStyle(const QString &colour)
{
    // One colour fills all three placeholders: the border, the text and the hover background.
    return QStringLiteral("QPushButton{font: 75 11pt \"微软雅黑\";width:80px;height:23px;border-radius:5px;"
                          "border:1px solid rgba(%1);color:rgba(%2);}"
                          "QPushButton:hover{color:rgb(255,255,255);background-color: rgba(%3);}")
        .arg(colour, colour, colour);
}

void PaperRowCell::applySkin()
{
    const QString colour = Theme::current().color();
    ui->pushButton_startquestion->setStyleSheet(buttonStyle(colour));
    // A theme change resets the body to the plain look even under the cursor, while m_hover keeps
    // its value.
    ui->widget->setStyleSheet(QLatin1String(kNormalRow));
}

void PaperRowCell::setCellData(int id, int cateId, const QString &name)
{
    m_id = id;
    m_cateId = cateId;
    ui->label_text->setText(name);
}

QString PaperRowCell::paperName() const
{
    return ui->label_text->text();
}

QString PaperRowCell::bodyStyle() const
{
    return ui->widget->styleSheet();
}

void PaperRowCell::setHover(bool hover)
{
    // Repeated states are skipped, so enter and leave restyle only when the hover state changes.
    if (hover == m_hover)
        return;
    m_hover = hover;
    ui->widget->setStyleSheet(hover ? QString::fromLatin1(kHoverRow).arg(Theme::current().light())
                                    : QString::fromLatin1(kNormalRow));
}

void PaperRowCell::requestOpen()
{
    emit sendPaperRowCell(m_id, m_cateId);
}

void PaperRowCell::on_pushButton_startquestion_clicked()
{
    requestOpen();
}

void PaperRowCell::enterEvent(QEvent *event)
{
    setHover(true);
    QWidget::enterEvent(event);
}

void PaperRowCell::leaveEvent(QEvent *event)
{
    setHover(false);
    QWidget::leaveEvent(event);
}

void PaperRowCell::mousePressEvent(QMouseEvent *event)
{
    // Left presses flip m_selected, which nothing in this file reads for painting.
    if (event->button() == Qt::LeftButton)
        toggleSelected();
    QWidget::mousePressEvent(event);
}

void PaperRowCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click with any button asks to open the paper.
    requestOpen();
    QWidget::mouseDoubleClickEvent(event);
}
