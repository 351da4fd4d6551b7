#pragma once
// The report window (题目详情): one report as rich text in a read-only text area, under a title
// row and a tool row for the report's font, size, weight, colours and alignment.
//
// It serves as a frameless window of its own (the quick-recitation report of a section, the
// key-point texts) and as a pane inside another page with its title row hidden (exam guide,
// learning reports). It only shows: the report of a submitted exam is written and saved as a
// learning record without any window (exam/ExamReport.h), and shown from the learning reports.
//
// Contents come from a text handed over (setReportText) or from the groups of a section read by
// the bank reader (loadQuickQuestions; the report grows group by group while the rest loads).
//
// Text and background colour are shared by every report window through Config.ini
// ("QuestionCell/ViewReportFontColor", "QuestionCell/ViewReportBkColor", "r,g,b,a").

#include <QColor>
#include <QList>
#include <QPoint>
#include <QQueue>
#include <QString>
#include <QTextCharFormat>
#include <QVector>
#include <QWidget>
#include <optional>

#include "core/BackgroundJob.h"
#include "core/BankReader.h"
#include "core/Records.h"

class QFont;
class QPrinter;
class QTextDocument;
class QTimer;
class ReportComposer;
class ReportTextCover;
class WaitingForm;
class WindowMove;

class QHBoxLayout;

namespace Ui {
class ViewReport;
}

class ViewReport : public QWidget
{
    Q_OBJECT
public:
    explicit ViewReport(QWidget *parent = nullptr);
    ~ViewReport() override;

    void setTitle(QString title);
    // Takes the text and background colours of Config.ini, which another report window may
    // have changed (the owner calls it before it shows a report).
    void readSharedColours();
    // Hides the title row and the summary; the tool row stays (for the pane inside a page).
    void hideTitleBar();
    // Shows a text (rich or plain) 50 ms later; a later call within that time replaces it; ""
    // empties the view.
    void setReportText(QString text);
    // The quick-recitation report of a section: every group with its questions (numbered
    // through the section), options, answers and analyses, loaded in the background. A new call replaces a load in progress.
    void loadQuickQuestions(int cateId);
public slots:
    void receivecurrentCheckShowType(int index);
    void printOrder(QPrinter *printer);
    void receivecurrentIndexChanged(QString size);
    // One group of the section, kept until it is written.
    void receiveQuickQuestion(MainQuestion group);

private slots:
    void on_pushButton_print_clicked();
    void on_pushButton_exit_clicked();
    void on_pushButton_max_clicked();
    void on_pushButton_min_clicked();
    void on_textbold_clicked(bool checked);
    void on_toolButton_CenterAlignment_clicked();
    void on_toolButton_RightAlignment_clicked();
    void on_toolButton_LeftAlignment_clicked();
    void on_textcolor_clicked();
    void on_textUnderline_clicked(bool checked);
    void on_textitalic_clicked(bool checked);
    void on_fontComboBox_currentFontChanged(QFont f);
    void on_pushButton_background_clicked();
    void on_pushButton_toHtml_clicked();
    void receiveTimer();
    void on_pushButton_reductionDefault_clicked();

protected:
    // As a window of its own, Esc closes it as its close button does.
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // As a window of its own it opens with the keys in the text, where the reading is.
    void showEvent(QShowEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    // The style of the font and size boxes.
    void setComboBoxStyle(const QString &colour);
    enum class Cover { Window, TextArea };
    void showWaiting(Cover cover);
    void closeWaiting();
    void placeWaiting();
    void showOverlay(int bottomMargin);
    void placeOverlay();
    // Merges the format into the whole text (or the alignment into every paragraph); the text
    // stays where the reader is, with the cursor where it was and nothing selected.
    void formatWholeText(const QTextCharFormat &format);
    void alignWholeText(Qt::Alignment alignment);
    struct ReadingPlace {
        int position = 0; // the first character shown
        int offset = 0;   // its line's top in the text area
    };
    ReadingPlace readingPlace() const;
    void keepReadingPlace(const ReadingPlace &place);
    void applyFont(const QFont &font);
    void showDefaultFont();
    void setSwatch(QWidget *button, const QColor &colour);
    void setTextAreaBackground(const QColor &colour);
    void composeGroup(ReportComposer &composer, const MainQuestion &group);
    void composeSlice();
    // The section's groups have all arrived, or their read ended early (m_loadFailure).
    void quickLoadEnded();
    void finishQuickReport();
    void stopQuickLoad();
    bool inTitleArea(const QPoint &pos) const;
    // Where the report is narrower than its tool row on one line, the alignment buttons and
    // 还原默认设置 go on a second line below it, so that every tool shows its whole text.
    void activateToolRows();
    void fitToolRow();
    QTextCharFormat reportFormat() const;
    // A handed-over text: small ones are shown at once; a long one is read into a document of
    // its own on a helper thread and then copied into the text area a slice at a time.
    void showTextNow(const QString &html);
    void startParse();
    void receiveParsed(int serial, QTextDocument *document);
    void copySlice();
    void finishText();
    void stopText();
    Ui::ViewReport *ui;
    WindowMove *m_move = nullptr;
    QString m_skinColor;
    QColor m_textColor;
    QColor m_backgroundColor;
    BankRequest<int, MainQuestion> m_quickLoad;
    int m_questionCount = 0;
    int m_lastType = -1;
    WaitingForm *m_waiting = nullptr;
    Cover m_waitingCover = Cover::Window;
    QHBoxLayout *m_secondToolRow = nullptr;
    int m_oneLineToolWidth = 0; // the tool row's width on one line, known once it went on two
    ReportTextCover *m_overlay = nullptr;
    int m_overlayBottom = 15;
    QTimer *m_timer = nullptr;
    QString m_pendingText;

    // The quick report in progress: groups received but not yet written, the slice timer and
    // the load's final result once it has come.
    QQueue<MainQuestion> m_groups;
    QTimer *m_sliceTimer = nullptr;
    bool m_loading = false;
    bool m_loadEnded = false;
    std::optional<BankError> m_loadFailure; // the load ended early: told once the report is written
    QString m_composeFamily;

    // A long text on its way: the helper thread reading it, the text waiting for that thread,
    // the document it produced, the next of its paragraphs to copy; the serial number tells a
    // text still wanted from one replaced in the meantime.
    BackgroundJob *m_parser = new BackgroundJob(this);
    QString m_parseText;
    bool m_parseQueued = false;
    QTextDocument *m_copySource = nullptr;
    int m_copyBlock = 0;
    QTimer *m_copyTimer = nullptr;
    int m_textSerial = 0;
};
