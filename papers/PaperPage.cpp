/*
 * Drives one paper module page from a static table of kinds: the constructor copies the row for
 * its exam kind, labels the tabs and about text from it and builds the tab buttons. Opening the
 * papers tab reads the bank's product code; for product H it either reuses the stored title
 * category or asks for one through a choice form and a confirm dialog, and then the paper list is
 * read into rows. A row's open request opens the exam window and starts the paper with the opener
 * that matches the page's bank. The reports page is made on first use.
 */
#include "papers/PaperPage.h"

#include <QDebug>

#include "core/PublicData.h"
#include "core/BankReader.h"
#include "exam/ComputerExamForm.h"
#include "papers/Logging.h"
#include "papers/QtRadioExamForm.h"
#include "papers/CircledPaperRowCell.h"
#include "papers/PaperRowCell.h"
#include "papers/YtRadioExamForm.h"
#include "reports/LearnReportWidget.h"
#include "ui_PaperPageForm.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PushButton.h"
#include "widgets/UserNotice.h"
#include "widgets/Theme.h"

const QVector<PaperPage::Kind> &PaperPage::kinds()
{
    // A function-local static, so kindOf can return pointers into it that stay valid for the whole
    // run; each row gives exam kind, object name, tab name, about text, bank, titleChoice and
    // circledForms in that order.
    static const QVector<Kind> table{
        {ExamKind::PredictedPaper, "predictedPaperPage", QStringLiteral("押题"),
         QStringLiteral("      押题试卷由专业医考专家团队根据本年度考试大纲或目标考点，参考历年考试真题严选精编而成，"
                        "与真实考卷考点较为吻合，与真实考卷题型非常相似。押题试卷的做题过程全真模仿了国家专业人机对话考试环境，"
                        "学员通过对押题试卷的反复练习，能持续积累考试经验，掌握考试重点，习惯考场环境，为有效通过相关卫生职称考试奠定扎实基础。"),
         PaperBank::Predicted, true, false},
        {ExamKind::CircledPaper, "circledPaperPage", QStringLiteral("圈题"),
         QStringLiteral("      圈题是由历年精选考点题目以及本年度考试预测考点题目组成的全仿真套卷，在原有的押题试卷基础上增至更多试卷量，"
                        "考点更精准，题目更标准。圈题形式采用了国家标准人机对话考试环境，学员通过对圈题的练习，"
                        "可以迅速掌握历年考试的高频考点以及当期考试的预测考点。是考生进行考前冲刺的利器。"),
         PaperBank::Circled, true, true},
        {ExamKind::SecretPaper, "secretPaperPage", QStringLiteral("密卷"),
         QStringLiteral("      密卷由全国医学考试研究专家组根据历年考试真题和本年度预测考点汇编而成，密卷答题过程全真模仿国家专业人机对话考试环境。"
                        "明题灯密卷具有题型真实、考点全面的特色，是考生在考前进行自我测试和考前冲刺的最佳选择。"),
         PaperBank::Secret, false, false},
    };
    return table;
}

const PaperPage::Kind *PaperPage::kindOf(ExamKind examKind)
{
    // Linear scan over the rows; the first row whose examKind matches is returned.
    for (const Kind &kind : kinds())
        if (kind.examKind == examKind)
            return &kind;
    return nullptr;
}

PaperPage::PaperPage(ExamKind examKind, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PaperPageForm)
    , m_kind(kindOf(examKind) ? *kindOf(examKind) : kinds().first())
{
    Q_ASSERT(kindOf(examKind));
    ui->setupUi(this);
    setObjectName(QLatin1String(m_kind.pageName));
    const Kind &kind = m_kind;
    ui->pushButton_home->setText(QStringLiteral("  %1首页").arg(kind.name));
    ui->pushButton_questions->setText(QStringLiteral("  %1试题").arg(kind.name));
    ui->pushButton_report->setText(QStringLiteral("  %1报表").arg(kind.name));
    ui->label_new_5->setText(QStringLiteral("<b style=\"font-size:14pt\">关于%1</b>").arg(kind.name));
    // The about text is HTML-escaped and its spaces become &nbsp; so the six-space indent at its
    // start survives HTML whitespace collapsing.
    ui->textEdit->setHtml(QStringLiteral("<p style=\"font-size:12pt\">%1</p><p style=\"font-size:12pt\"></p>")
                              .arg(kind.about.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"))));
    ui->label_title->setText(PublicData::getPublicData()->subjectTitle);
    // Both stacks start on their first page: the outer one on the paper side rather than the
    // reports, the inner one on the about page.
    ui->stackedWidget_paper->setCurrentIndex(0);
    ui->stackedWidget->setCurrentIndex(0);
    initTabButtons();
    Theme::follow(this, [this] { applySkin(); });
}

PaperPage::~PaperPage()
{
    clearRecords();
    // m_refusal and m_choiceForm are QPointers, so they are null once their objects are gone and
    // these deletes then do nothing.
    delete m_refusal;
    delete m_confirm;
    delete m_choiceForm;
    delete ui;
}

LearnReportWidget *PaperPage::reportPage()
{
    // Most showings of a paper module never open its reports: the page (a report view with its
    // editor and combo boxes) is made when it is first wanted.
    if (!m_report) {
        m_report = new LearnReportWidget(ui->page_report);
        m_report->setObjectName(QStringLiteral("widget_predictedReport"));
        ui->verticalLayout_report->addWidget(m_report);
        // The report's return signal sends the page back to its about tab.
        connect(m_report, &LearnReportWidget::sendReturn, this, &PaperPage::receiveReturn);
    }
    return m_report;
}

int PaperPage::outerIndex() const
{
    return ui->stackedWidget_paper->currentIndex();
}

int PaperPage::innerIndex() const
{
    return ui->stackedWidget->currentIndex();
}

QList<PaperRowCell *> PaperPage::rows() const
{
    QList<PaperRowCell *> list;
    // Only layout items whose widget is a PaperRowCell are kept; items without a widget give null,
    // which qobject_cast passes through as null.
    for (int i = 0; i < ui->verticalLayout_cell->count(); ++i) {
        if (auto *row = qobject_cast<PaperRowCell *>(ui->verticalLayout_cell->itemAt(i)->widget()))
            list.append(row);
    }
    return list;
}

void PaperPage::initTabButtons()
{
    const QList<PushButton *> buttons{ui->pushButton_home, ui->pushButton_questions, ui->pushButton_report};
    // build returns false once buttons exist, so the first click on the about tab happens only
    // once; it goes through selectTab and selects tab 0.
    if (m_tabs.build(buttons, this, &PaperPage::selectTab))
        ui->pushButton_home->click();
}

void PaperPage::applySkin()
{
    const QString colour = Theme::current().color();
    // The colour is kept for the confirm dialog's button, painted each time that dialog is shown.
    m_colour = colour;
    m_tabs.applySkin();
    ui->widget_tabBar->setStyleSheet(QStringLiteral("background-color: rgba(%1);").arg(Theme::current().light()));
}

void PaperPage::receiveReturn(ExamKind)
{
    // Clicking the home button, rather than switching stacks here, keeps the tab state and both
    // stacks in step through selectTab.
    ui->pushButton_home->click();
}

void PaperPage::selectTab(int id)
{
    // select returns false for the tab already selected, so repeated clicks neither restack nor
    // reload the list.
    if (!m_tabs.select(id))
        return;
    switch (id) {
    case 0:
        ui->stackedWidget_paper->setCurrentIndex(0);
        ui->stackedWidget->setCurrentIndex(0);
        break;
    case 1:
        // Only kinds with titleChoice read the list here; the secret page reads it through
        // initPaperList.
        if (m_kind.titleChoice)
            showPaperList();
        ui->stackedWidget_paper->setCurrentIndex(0);
        ui->stackedWidget->setCurrentIndex(1);
        break;
    case 2:
        // Calling reportPage here makes the report page on the first showing of the tab; the inner
        // stack is left where it was.
        reportPage()->setType(m_kind.examKind);
        ui->stackedWidget_paper->setCurrentIndex(1);
        break;
    default:
        break;
    }
}

void PaperPage::showPaperList()
{
    // A loaded list or a read in flight ends the call, so clicks during a read do not start a
    // second one.
    if (m_listLoaded || isListLoading())
        return;
    bool ok = false;
    m_category = PublicData::getPublicData()->getConfigValue(QLatin1String(configKey())).toInt(&ok);
    // The stored category is kept only when it parses as 1 or 2; anything else, such as "3", text
    // or a missing key, gives 0, and 0 means the choice is asked.
    if (!ok || (m_category != 1 && m_category != 2))
        m_category = 0;
    // The bank's product code says whether the list depends on the title category.
    m_goods = BankReader::instance().productCode();
    // A failed read is logged and treated as an empty product code, which is not H, so the whole
    // list (category 0) is read.
    m_goods.then(this, [this](const QString &goods) { showPaperListOf(goods); })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcPapers) << error.text;
            showPaperListOf(QString());
        });
}

void PaperPage::showPaperListOf(const QString &goods)
{
    // Only product H splits the list by title category; any other code reads category 0.
    if (goods != QLatin1String("H")) {
        loadPaperList(0);
        return;
    }
    if (m_category != 0) {
        loadPaperList(m_category);
        return;
    }
    // The choice form is made once and reused until receiveChooseOK drops it.
    if (!m_choiceForm) {
        m_choiceForm = createChoiceForm();
        connect(m_choiceForm, &YtRadioExamForm::sendRadioExam, this, &PaperPage::receiveRadioExam);
    }
    // Centres the form in the page: a page 800 wide with a form 400 wide gives x = (800 - 400) / 2
    // = 200.
    m_choiceForm->move((width() - m_choiceForm->width()) / 2, (height() - m_choiceForm->height()) / 2);
    m_choiceForm->show();
    m_choiceForm->raise();
    // The read ends here too: asking for the title takes the place of showing rows, so listeners
    // waiting on listLoadEnded are released.
    emit listLoadEnded();
}

bool PaperPage::isListLoading() const
{
    // Both requests count, so the gap between the product-code read and the list read still
    // reports loading.
    return m_goods.isPending() || m_list.isPending();
}

void PaperPage::clearRecords()
{
    m_records.clear();
}

void PaperPage::loadPaperList(int category)
{
    clearRecords();
    // Assigning m_list replaces any earlier list request with this one.
    m_list = BankReader::instance().paperList(category, m_kind.bank);
    m_list.then(this, [this](const QVector<PaperEntry> &papers) { showPapers(papers); })
        .orElse(this, [this](const BankError &error) {
            // The list stays unloaded (the next showing reads it again); an empty page alone
            // would read as a module without papers.
            FailureWords::tell(this, FailureWords::Step::ReadPapers, error);
            emit listLoadEnded();
        });
}

void PaperPage::showPapers(const QVector<PaperEntry> &papers)
{
    m_records = papers;
    for (int i = 0; i < m_records.size(); ++i) {
        const PaperEntry &paper = m_records.at(i);
        // Row index i and the paper id ride with the row and come back in its open request as (id,
        // cateid).
        PaperRowCell *row = createRow();
        row->setCellData(i, paper.paperId, paper.name);
        ui->verticalLayout_cell->addWidget(row);
        // Set inside the loop, so an empty list leaves the page unloaded and the next showing
        // reads it again.
        m_listLoaded = true;
    }
    emit listLoadEnded();
}

void PaperPage::initPaperList()
{
    if (!isListLoaded() && !isListLoading())
        loadPaperList(0);
}

PaperRowCell *PaperPage::createRow()
{
    // circledForms picks the circled row class with its own signal; both kinds of row are
    // connected to receiveCellState.
    if (m_kind.circledForms) {
        auto *row = new CircledPaperRowCell;
        connect(row, &CircledPaperRowCell::sendCircledPaperRowCell, this, &PaperPage::receiveCellState);
        return row;
    }
    auto *row = new PaperRowCell;
    connect(row, &PaperRowCell::sendPaperRowCell, this, &PaperPage::receiveCellState);
    return row;
}

YtRadioExamForm *PaperPage::createChoiceForm()
{
    // The form is parented to the page, which is why showPaperListOf can place it in page
    // coordinates.
    if (m_kind.circledForms)
        return new QtRadioExamForm(this);
    return new YtRadioExamForm(this);
}

void PaperPage::receiveRadioExam(int buttontype, int index, QString text)
{
    // Only button type 0 with a nonzero index is taken; a stored 0 would make showPaperListOf ask
    // for the title again.
    if (buttontype != 0 || index == 0)
        return;
    m_category = index;
    if (m_choiceForm)
        m_choiceForm->close();
    // The confirm dialog is made once, without a parent, and deleted in the destructor.
    if (!m_confirm) {
        m_confirm = new ChoiceDialog;
        connect(m_confirm, &ChoiceDialog::sendOk, this, &PaperPage::receiveChooseOK);
    }
    m_confirm->setButtonColor(m_colour);
    m_confirm->setMessage(QStringLiteral("您选择的是“%1”，请再次确认，一旦确认不可更改。").arg(text));
    m_confirm->show();
}

void PaperPage::receiveChooseOK()
{
    // Writing the category before the read means later showings find 1 or 2 in the configuration
    // and skip the choice form.
    PublicData::getPublicData()->setConfigValue(QLatin1String(configKey()), QString::number(m_category));
    if (m_choiceForm)
        m_choiceForm->deleteLater();
    m_choiceForm = nullptr;
    loadPaperList(m_category);
}

void PaperPage::receiveCellState(int, int cateid)
{
    ComputerExamForm *window = ComputerExamForm::openWindow(m_refusal);
    // No window means the exam could not be opened, and nothing is started.
    if (!window)
        return;
    // m_exam is a QPointer and goes null once the exam window is destroyed.
    m_exam = window;
    startExam(window, cateid);
}

void PaperPage::startExam(ComputerExamForm *window, int paperId)
{
    // Secret-bank papers use the secret opener and all other banks the common one, each with the
    // page's exam kind.
    if (m_kind.bank == PaperBank::Secret)
        window->startSecretPaperExam(paperId, m_kind.examKind);
    else
        window->startPaperExam(paperId, m_kind.examKind);
}
