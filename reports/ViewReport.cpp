#include "reports/ViewReport.h"
#include "ui_ViewReport.h"

#include <QColorDialog>
#include <QDebug>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QShowEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWheelEvent>

#include <memory>
#include <utility>

#include "cells/CellCommon.h"
#include "cells/QuestionHtml.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/QuestionTypes.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "platform/FontNames.h"
#include "platform/ScreenRoom.h"
#include "platform/WindowMove.h"
#include "reports/Logging.h"
#include "cells/ReportComposer.h"
#include "reports/ToHtmlDialog.h"
#include "reports/ReportTextCover.h"
#include "widgets/WaitingForm.h"
#include "widgets/FramelessDialog.h"
#include "widgets/UserNotice.h"
#include "widgets/Theme.h"

namespace {

const QString kReportFont = QStringLiteral("微软雅黑");
const int kDefaultSizeIndex = 3;  // "12" of the size box
const int kTextDelayMs = 50;      // a handed-over text is shown this much later
const int kSliceMs = 15;          // the quick report writes groups for at most this long at once
const int kDirectTextLimit = 20000; // texts up to this length are read on the GUI thread
const int kBlocksPerCopy = 40;      // paragraphs of a long text copied in one step

// A text setting of Config.ini; a value written without quotes ("1,2,3,4") reads as a list.
QString configText(const QString &key)
{
    ConfigIni ini;
    const QVariant value = ini.value(key);
    return value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
}

// A colour setting "r,g,b,a" (alpha may be left out); invalid when it is not such a text.
QColor colourFromSetting(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 3 || parts.size() > 4)
        return QColor();
    int values[4] = {0, 0, 0, 255};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = qBound(0, parts.at(i).trimmed().toInt(&ok), 255);
        if (!ok)
            return QColor();
    }
    return QColor(values[0], values[1], values[2], values[3]);
}

QString settingFromColour(const QColor &colour)
{
    return QStringLiteral("%1,%2,%3,%4").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

} // namespace

ViewReport::ViewReport(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ViewReport)
{
    // No window type: inside the report pages it is part of the page, alone it is a window.
    FramelessDialog::setUp(this, FramelessDialog::Kind::Panel, FramelessDialog::Option::None,
                           [this] { ui->setupUi(this); });
    m_move = new WindowMove(this);
    // As a window of its own it opens centred in the screen's room, at most that size.
    ScreenRoom::keepInside(this, ScreenRoom::Centre);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kTextDelayMs);
    connect(m_timer, &QTimer::timeout, this, &ViewReport::receiveTimer);
    m_sliceTimer = new QTimer(this);
    m_sliceTimer->setSingleShot(true);
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, &ViewReport::composeSlice);
    m_copyTimer = new QTimer(this);
    m_copyTimer->setSingleShot(true);
    m_copyTimer->setInterval(0);
    connect(m_copyTimer, &QTimer::timeout, this, &ViewReport::copySlice);

    for (int size = 9; size <= 100; ++size)
        ui->fontsizecomboBox->addItem(QString::number(size));
    connect(ui->fontsizecomboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { receivecurrentIndexChanged(ui->fontsizecomboBox->itemText(index)); });
    // From the start the boxes show the font and size the window's texts are shown in.
    showDefaultFont();
    applyFont(ui->fontComboBox->currentFont());

    // Print preview and the HTML view are built but offered nowhere.
    ui->pushButton_print->hide();
    ui->pushButton_toHtml->hide();
    ui->comboBox_checkshowtype->hide();
    ui->comboBox_checkshowtype->addItem(QStringLiteral("显示题干和答案"));
    ui->comboBox_checkshowtype->addItem(QStringLiteral("显示所有内容"));
    connect(ui->comboBox_checkshowtype, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ViewReport::receivecurrentCheckShowType);
    ui->fontComboBox->setFocusPolicy(Qt::NoFocus);
    // The font box keeps its width whatever font is chosen, so the window around it does not
    // grow with a long font name; the tool row as a whole fits the report beside the history
    // list in the smallest main window. That width shows the whole name of the report's own
    // font, the one the box shows as the report opens (the machine's font for it).
    ui->fontComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    const QFontMetrics boxFont = ui->fontComboBox->fontMetrics();
    const QString reportFamily = FontNames::shown(QFontInfo(QFont(kReportFont)).family());
    const int letters = (boxFont.horizontalAdvance(reportFamily) + boxFont.horizontalAdvance(QLatin1Char('X')) - 1)
        / qMax(1, boxFont.horizontalAdvance(QLatin1Char('X')));
    ui->fontComboBox->setMinimumContentsLength(qMax(8, letters + 1));
    m_secondToolRow = new QHBoxLayout;
    m_secondToolRow->setSpacing(ui->horizontalLayout_tools->spacing());
    m_secondToolRow->setContentsMargins(ui->horizontalLayout_tools->contentsMargins());
    ui->verticalLayout_title->insertLayout(ui->verticalLayout_title->indexOf(ui->horizontalLayout_tools) + 1,
                                           m_secondToolRow);
    Theme::follow(this, [this] { applySkin(); });
}

ViewReport::~ViewReport()
{
    // A section still loading is dropped, not waited for: groups still on their way are freed
    // off the GUI thread, those already here with the window.
    m_quickLoad.drop();
    m_parser->wait(); // reading one text cannot be interrupted; it ends soon
    delete m_copySource;
    delete m_move;
    delete ui;
}

void ViewReport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (isWindow())
        ui->textEdit->setFocus(Qt::OtherFocusReason);
}

void ViewReport::setTitle(QString title)
{
    ui->label_title->setText(title);
}

void ViewReport::setComboBoxStyle(const QString &colour)
{
    const QString style = CellCommon::comboStyle(colour); // the look of every drop-down list
    ui->fontComboBox->setStyleSheet(style);
    ui->fontsizecomboBox->setStyleSheet(style);
}

void ViewReport::applySkin()
{
    const QString colour = Theme::current().color();
    m_skinColor = colour;
    setComboBoxStyle(colour);
    ui->widget->setStyleSheet(QStringLiteral("background-color: rgba(%1)").arg(colour));
}

void ViewReport::readSharedColours()
{
    const QColor text = colourFromSetting(configText(ConfigKeys::ViewReportFontColor));
    if (text.isValid()) {
        m_textColor = text;
        ui->textEdit->setTextColor(text);
    } else {
        m_textColor = QColor(0, 0, 0, 255);
    }
    const QColor background = colourFromSetting(configText(ConfigKeys::ViewReportBkColor));
    if (background.isValid()) {
        m_backgroundColor = background;
        setTextAreaBackground(background);
    } else {
        m_backgroundColor = QColor(255, 255, 255, 255);
    }
    setSwatch(ui->textcolor, m_textColor);
    setSwatch(ui->pushButton_background, m_backgroundColor);
}

void ViewReport::hideTitleBar()
{
    ui->widget->hide();
    ui->label->hide();
}

// --- a text handed over ---------------------------------------------------------------------

void ViewReport::setReportText(QString text)
{
    stopQuickLoad();
    stopText();
    ui->textEdit->clear();
    showWaiting(Cover::TextArea);
    m_pendingText = text;
    m_timer->start();
}

void ViewReport::receiveTimer()
{
    const QString text = m_pendingText;
    m_pendingText.clear();
    showDefaultFont();
    if (text.size() <= kDirectTextLimit) {
        showTextNow(text);
        return;
    }
    m_parseText = text;
    m_parseQueued = true;
    startParse();
}

void ViewReport::showTextNow(const QString &html)
{
    ui->textEdit->setHtml(html);
    // Font, size and the window's text colour in one pass over the text.
    formatWholeText(reportFormat());
    finishText();
}

void ViewReport::startParse()
{
    if (!m_parseQueued || m_parser->isBusy())
        return;
    m_parseQueued = false;
    const QString html = m_parseText;
    m_parseText.clear();
    const QTextCharFormat format = reportFormat();
    QThread *gui = thread();
    const int serial = m_textSerial;
    m_parser->run(
        this,
        [html, format, gui](JobControl &) {
            auto document = std::make_unique<QTextDocument>();
            document->setHtml(html);
            QTextCursor cursor(document.get());
            cursor.select(QTextCursor::Document);
            cursor.mergeCharFormat(format);
            document->moveToThread(gui);
            return document;
        },
        [this, serial](std::unique_ptr<QTextDocument> document, const QString &) {
            receiveParsed(serial, document.release());
        });
}

void ViewReport::receiveParsed(int serial, QTextDocument *document)
{
    if (serial != m_textSerial || m_parseQueued) {
        // Replaced while it was read.
        delete document;
        startParse();
        return;
    }
    m_copySource = document;
    m_copyBlock = 0;
    copySlice();
}

void ViewReport::copySlice()
{
    if (!m_copySource)
        return;
    QElapsedTimer clock;
    clock.start();
    QTextCursor target(ui->textEdit->document());
    const int blocks = m_copySource->blockCount();
    while (m_copyBlock < blocks && clock.elapsed() < kSliceMs) {
        const int next = qMin(blocks, m_copyBlock + kBlocksPerCopy);
        QTextCursor source(m_copySource);
        source.setPosition(m_copySource->findBlockByNumber(m_copyBlock).position());
        if (next < blocks)
            source.setPosition(m_copySource->findBlockByNumber(next).position(), QTextCursor::KeepAnchor);
        else
            source.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        target.movePosition(QTextCursor::End);
        target.insertFragment(QTextDocumentFragment(source));
        m_copyBlock = next;
    }
    closeWaiting(); // the text shows from its first part on
    if (m_copyBlock < blocks) {
        m_copyTimer->start();
        return;
    }
    delete m_copySource;
    m_copySource = nullptr;
    finishText();
}

void ViewReport::finishText()
{
    ui->textEdit->moveCursor(QTextCursor::Start);
    closeWaiting();
    showOverlay(15);
}

void ViewReport::stopText()
{
    ++m_textSerial;
    m_timer->stop();
    m_pendingText.clear();
    m_parseText.clear();
    m_parseQueued = false;
    m_copyTimer->stop();
    delete m_copySource;
    m_copySource = nullptr;
}

// --- quick-recitation report -----------------------------------------------------------------

void ViewReport::loadQuickQuestions(int cateId)
{
    stopText();
    stopQuickLoad();
    showWaiting(Cover::Window);
    ui->textEdit->clear();
    m_questionCount = 0;
    m_lastType = -1;
    showDefaultFont();
    m_composeFamily = ui->fontComboBox->currentFont().family();
    ui->label->setText(QStringLiteral("\t正在载入试题…"));
    m_loading = true;
    m_loadEnded = false;
    m_loadFailure.reset();

    // A section still loading was given up above (stopQuickLoad): nothing of it reaches this
    // report.
    m_quickLoad = BankReader::instance().sectionGroups(cateId);
    m_quickLoad.onPart(this, [this](MainQuestion group) { receiveQuickQuestion(std::move(group)); })
        .then(this, [this](int) { quickLoadEnded(); })
        .orElse(this, [this](const BankError &error) {
            // Told once the groups read before it are written (finishQuickReport).
            qCWarning(lcReports) << error.text;
            m_loadFailure = error;
            quickLoadEnded();
        });
}

void ViewReport::stopQuickLoad()
{
    if (!m_loading)
        return;
    m_loading = false;
    m_quickLoad.drop();
    m_sliceTimer->stop();
    m_groups.clear();
    closeWaiting();
}

void ViewReport::receiveQuickQuestion(MainQuestion group)
{
    if (!m_loading)
        return;
    m_groups.enqueue(std::move(group));
    if (!m_sliceTimer->isActive())
        m_sliceTimer->start();
}

QTextCharFormat ViewReport::reportFormat() const
{
    QTextCharFormat format;
    format.setFontFamily(ui->fontComboBox->currentFont().family());
    format.setFontPointSize(ui->fontsizecomboBox->currentText().toDouble());
    if (m_textColor.isValid())
        format.setForeground(m_textColor);
    return format;
}

void ViewReport::composeGroup(ReportComposer &composer, const MainQuestion &group)
{
    const QuestionTypeInfo *type = group.typeInfo;
    const int typeId = type ? type->queTypeId : group.queTypeId;
    if (typeId != m_lastType) {
        if (type)
            composer.append(QStringLiteral("    ") + type->memo);
        m_lastType = typeId;
    }
    composer.append(QStringLiteral("    ") + ReportComposer::escaped(group.publicQueText));
    // The questions are numbered through the whole section, as the count beneath counts them.
    for (const QuestionData &question : group.questions) {
        ++m_questionCount;
        composer.append(QStringLiteral("\t(%1) %2 \n").arg(QString::number(m_questionCount), question.queText));
        if (!QuestionTypes::isTyped(m_lastType)) { // typed answers have no options to list
            for (const OptionData &option : question.options)
                composer.append(QStringLiteral("\t\t%1\n")
                                    .arg(ReportComposer::escaped(
                                        QStringLiteral("%1. %2").arg(option.optName, option.optText))));
        }
        composer.append(QStringLiteral("\t\t正确答案：%1 \n").arg(ReportComposer::escaped(question.answer)));
        if (!question.prompt.isEmpty())
            composer.append(QStringLiteral("\t\t解析：%1 \n").arg(ReportComposer::escaped(question.prompt)));
    }
}

void ViewReport::composeSlice()
{
    if (!m_loading)
        return;
    QElapsedTimer clock;
    clock.start();
    ReportComposer composer(ui->textEdit->document());
    composer.setPictures(true);
    composer.setCharFormat(reportFormat());
    // One group per change of the document, so the time of its layout counts in the slice.
    while (!m_groups.isEmpty() && clock.elapsed() < kSliceMs) {
        const MainQuestion group = m_groups.dequeue();
        composer.begin();
        composeGroup(composer, group);
        composer.end();
    }
    // The report shows from its first group on while the rest loads.
    closeWaiting();
    ui->label->setText(QStringLiteral("\t正在载入试题…  已载入：%1题").arg(m_questionCount));
    if (!m_groups.isEmpty())
        m_sliceTimer->start();
    else if (m_loadEnded)
        finishQuickReport();
}

void ViewReport::quickLoadEnded()
{
    if (!m_loading)
        return;
    m_loadEnded = true;
    if (m_groups.isEmpty() && !m_sliceTimer->isActive())
        finishQuickReport();
}

void ViewReport::finishQuickReport()
{
    m_loading = false;
    closeWaiting();
    if (m_loadFailure)
        UserNotice::show({QStringLiteral("本节试题未能全部读出，报告只列出已读出的试题。"), nullptr, m_skinColor});
    showOverlay(0);
    ui->label->setText(QStringLiteral("\t总题：%1题  ").arg(m_questionCount));
    ui->textEdit->moveCursor(QTextCursor::Start);
    // The report ends in 微软雅黑 12; a font or size chosen while it loaded is taken back.
    if (ui->fontComboBox->currentFont().family() != m_composeFamily
        || ui->fontsizecomboBox->currentIndex() != kDefaultSizeIndex) {
        showDefaultFont();
        applyFont(ui->fontComboBox->currentFont());
    }
}

// --- tools -------------------------------------------------------------------------------------

// Where the reader is: the first character shown at the top of the text area and how far its
// line stands from the top, so that a tool that lays the text out anew leaves it there.
ViewReport::ReadingPlace ViewReport::readingPlace() const
{
    const QTextCursor top = ui->textEdit->cursorForPosition(QPoint(0, 0));
    return {top.position(), ui->textEdit->cursorRect(top).top()};
}

void ViewReport::keepReadingPlace(const ReadingPlace &place)
{
    // A selection goes (the tool acted on the whole text); the cursor stays where it was.
    QTextCursor own = ui->textEdit->textCursor();
    if (own.hasSelection()) {
        own.clearSelection();
        ui->textEdit->setTextCursor(own);
    }
    QTextCursor top(ui->textEdit->document());
    top.setPosition(qBound(0, place.position, ui->textEdit->document()->characterCount() - 1));
    QScrollBar *bar = ui->textEdit->verticalScrollBar();
    bar->setValue(bar->value() + ui->textEdit->cursorRect(top).top() - place.offset);
}

void ViewReport::formatWholeText(const QTextCharFormat &format)
{
    const ReadingPlace place = readingPlace();
    QTextCursor cursor(ui->textEdit->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
    keepReadingPlace(place);
}

void ViewReport::alignWholeText(Qt::Alignment alignment)
{
    const ReadingPlace place = readingPlace();
    QTextBlockFormat format;
    format.setAlignment(alignment);
    QTextCursor cursor(ui->textEdit->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
    keepReadingPlace(place);
}

void ViewReport::applyFont(const QFont &font)
{
    QTextCharFormat format;
    format.setFontFamily(font.family());
    format.setFontPointSize(ui->fontsizecomboBox->currentText().toDouble());
    formatWholeText(format);
}

void ViewReport::showDefaultFont()
{
    const QSignalBlocker fontBlock(ui->fontComboBox);
    const QSignalBlocker sizeBlock(ui->fontsizecomboBox);
    ui->fontComboBox->setCurrentFont(QFont(kReportFont));
    ui->fontsizecomboBox->setCurrentIndex(kDefaultSizeIndex);
}

void ViewReport::on_fontComboBox_currentFontChanged(QFont f)
{
    applyFont(f);
}

void ViewReport::receivecurrentIndexChanged(QString size)
{
    bool ok = false;
    const double points = size.toDouble(&ok);
    if (!ok || points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    formatWholeText(format);
}

void ViewReport::on_textbold_clicked(bool checked)
{
    QTextCharFormat format;
    format.setFontWeight(checked ? QFont::Bold : QFont::Normal);
    formatWholeText(format);
}

void ViewReport::on_textitalic_clicked(bool checked)
{
    QTextCharFormat format;
    format.setFontItalic(checked);
    formatWholeText(format);
}

void ViewReport::on_textUnderline_clicked(bool checked)
{
    QTextCharFormat format;
    format.setFontUnderline(checked);
    formatWholeText(format);
}

void ViewReport::on_toolButton_LeftAlignment_clicked()
{
    alignWholeText(Qt::AlignLeft | Qt::AlignAbsolute);
}

void ViewReport::on_toolButton_RightAlignment_clicked()
{
    alignWholeText(Qt::AlignRight | Qt::AlignAbsolute);
}

void ViewReport::on_toolButton_CenterAlignment_clicked()
{
    alignWholeText(Qt::AlignHCenter);
}

void ViewReport::setSwatch(QWidget *button, const QColor &colour)
{
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    if (auto *push = qobject_cast<QAbstractButton *>(button))
        push->setIcon(QIcon(swatch));
}

void ViewReport::setTextAreaBackground(const QColor &colour)
{
    ui->textEdit->setStyleSheet(QStringLiteral("background-color:rgba(%1,%2,%3,%4);")
                                    .arg(colour.red())
                                    .arg(colour.green())
                                    .arg(colour.blue())
                                    .arg(colour.alpha()));
}

void ViewReport::on_textcolor_clicked()
{
    const QColor chosen = QColorDialog::getColor(m_textColor.isValid() ? m_textColor : QColor(Qt::black), nullptr,
                                                 QString(), QColorDialog::ColorDialogOptions());
    if (!chosen.isValid())
        return;
    m_textColor = chosen;
    QTextCharFormat format;
    format.setForeground(chosen);
    formatWholeText(format);
    setSwatch(ui->textcolor, chosen);
    PublicData::getPublicData()->setConfigValue(ConfigKeys::ViewReportFontColor, settingFromColour(chosen));
}

void ViewReport::on_pushButton_background_clicked()
{
    const QColor chosen =
        QColorDialog::getColor(m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::white), nullptr,
                               QString(), QColorDialog::ColorDialogOptions());
    if (!chosen.isValid())
        return;
    m_backgroundColor = chosen;
    setTextAreaBackground(chosen);
    setSwatch(ui->pushButton_background, chosen);
    PublicData::getPublicData()->setConfigValue(ConfigKeys::ViewReportBkColor, settingFromColour(chosen));
}

void ViewReport::on_pushButton_reductionDefault_clicked()
{
    m_textColor = QColor(0, 0, 0, 255);
    m_backgroundColor = QColor(255, 255, 255, 255);
    setSwatch(ui->textcolor, m_textColor);
    setSwatch(ui->pushButton_background, m_backgroundColor);
    PublicData *data = PublicData::getPublicData();
    data->setConfigValue(ConfigKeys::ViewReportFontColor, ConfigDefaults::ReportFontColor);
    data->setConfigValue(ConfigKeys::ViewReportBkColor, ConfigDefaults::ReportBkColor);
    setTextAreaBackground(m_backgroundColor);
    showDefaultFont();
    formatWholeText(reportFormat()); // black, 微软雅黑 and 12 in one pass over the text
}

void ViewReport::receivecurrentCheckShowType(int)
{
}

// --- print preview and HTML view (their buttons stay hidden) --------------------------------

void ViewReport::on_pushButton_print_clicked()
{
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintPreviewDialog preview(&printer, this,
                                Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &ViewReport::printOrder);
    preview.exec();
}

void ViewReport::printOrder(QPrinter *printer)
{
    ui->textEdit->print(printer);
}

void ViewReport::on_pushButton_toHtml_clicked()
{
    auto *dialog = new ToHtmlDialog(nullptr);
    dialog->setText(ui->textEdit->toHtml());
    dialog->show();
}

// --- window ----------------------------------------------------------------------------------

void ViewReport::on_pushButton_exit_clicked()
{
    close();
}

void ViewReport::keyPressEvent(QKeyEvent *event)
{
    if (isWindow() && event->matches(QKeySequence::Cancel)) {
        on_pushButton_exit_clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ViewReport::on_pushButton_max_clicked()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void ViewReport::on_pushButton_min_clicked()
{
    showMinimized();
}

bool ViewReport::inTitleArea(const QPoint &pos) const
{
    return QRect(0, 0, ui->widget_title->width(), ui->widget_title->height()).contains(pos);
}

void ViewReport::mousePressEvent(QMouseEvent *event)
{
    // Only the window of its own moves; the pane inside a page stays where its page put it.
    if (isWindow() && event->button() == Qt::LeftButton && inTitleArea(event->pos()))
        m_move->press(event);
    QWidget::mousePressEvent(event);
}

void ViewReport::mouseMoveEvent(QMouseEvent *event)
{
    m_move->move(event);
    QWidget::mouseMoveEvent(event);
}

void ViewReport::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_move->release(event);
    QWidget::mouseReleaseEvent(event);
}

void ViewReport::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (isWindow() && event->button() == Qt::LeftButton && inTitleArea(event->pos())) {
        on_pushButton_max_clicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void ViewReport::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    if (qAbs(delta.x()) > qAbs(delta.y()))
        return; // a sideways turn scrolls nothing
    QScrollBar *bar = ui->textEdit->verticalScrollBar();
    bar->setValue(bar->value() - delta.y());
}

void ViewReport::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRect(rect());
    painter.fillPath(path, QBrush(Qt::white));
    painter.setPen(QPen(QColor(0, 0, 0, 50), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
}

void ViewReport::fitToolRow()
{
    QWidget *const secondLine[] = {ui->toolButton_LeftAlignment, ui->toolButton_RightAlignment,
                                   ui->toolButton_CenterAlignment, ui->pushButton_reductionDefault,
                                   ui->comboBox_checkshowtype};
    const bool wrapped = m_secondToolRow->count() > 0;
    if (!wrapped) {
        const int oneLine = ui->horizontalLayout_tools->sizeHint().width();
        if (width() >= oneLine)
            return;
        m_oneLineToolWidth = oneLine;
        m_secondToolRow->addStretch(1);
        for (QWidget *tool : secondLine) {
            ui->horizontalLayout_tools->removeWidget(tool);
            m_secondToolRow->addWidget(tool);
        }
        // Laid out now, not in a later turn: the paint that follows this resize shows the row
        // where it stays.
        activateToolRows();
        return;
    }
    if (width() < m_oneLineToolWidth)
        return;
    // Back on one line, before the row's last spacer.
    for (QWidget *tool : secondLine) {
        m_secondToolRow->removeWidget(tool);
        ui->horizontalLayout_tools->insertWidget(ui->horizontalLayout_tools->count() - 1, tool);
    }
    delete m_secondToolRow->takeAt(0);
    activateToolRows();
}

void ViewReport::activateToolRows()
{
    // The title's rows first, then the window's: the title's new height is what the window lays out.
    ui->verticalLayout_title->activate();
    if (layout())
        layout()->activate();
}

void ViewReport::resizeEvent(QResizeEvent *event)
{
    fitToolRow();
    placeWaiting();
    placeOverlay();
    QWidget::resizeEvent(event);
}

// --- busy cover and overlay --------------------------------------------------------------------

void ViewReport::showWaiting(Cover cover)
{
    if (!m_waiting)
        m_waiting = new WaitingForm(this);
    m_waitingCover = cover;
    placeWaiting();
    m_waiting->show();
    m_waiting->raise();
}

void ViewReport::placeWaiting()
{
    if (!m_waiting)
        return;
    if (m_waitingCover == Cover::Window)
        m_waiting->setGeometry(0, 0, width(), height());
    else
        m_waiting->setGeometry(ui->textEdit->geometry());
}

void ViewReport::closeWaiting()
{
    if (m_waiting)
        m_waiting->hide();
}

void ViewReport::showOverlay(int bottomMargin)
{
    m_overlayBottom = bottomMargin;
    if (!m_overlay)
        m_overlay = new ReportTextCover(this);
    placeOverlay();
    m_overlay->show();
    m_overlay->raise();
}

void ViewReport::placeOverlay()
{
    if (!m_overlay)
        return;
    const QRect area = ui->textEdit->geometry();
    m_overlay->setGeometry(area.x(), area.y(), qMax(0, area.width() - 15), qMax(0, area.height() - m_overlayBottom));
}
