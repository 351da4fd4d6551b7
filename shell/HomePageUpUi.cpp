#include "shell/HomePageUpUi.h"
#include "ui_HomePageUpUi.h"

#include <QApplication>
#include <QAction>
#include <QDate>
#include <QDebug>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <system_error>

#include "core/InstalledEdition.h"
#include "core/ModuleSet.h"
#include "core/PublicData.h"
#include "shell/Logging.h"
#include "widgets/DecodedPicture.h"
#include "widgets/GreyPicture.h"
#include "widgets/HoverPictures.h"
#include "widgets/SheetPictures.h"
#include "widgets/Theme.h"

namespace {
// The settings menu in the theme's skin.
QString menuStyle()
{
    return QStringLiteral("QMenu{ background-color: rgba(%1);border-bottom:1px solid white;}"
                          "QMenu::item{font: 75 11pt \"微软雅黑\";border-bottom:1px solid #DBDBDB;background-color: transparent;"
                          "padding:5px 25px 5px 20px;margin:2px;}"
                          "QMenu::item:selected{background-color: rgba(%2);color:rgb(255,255,255);}")
        .arg(Theme::current().light(), Theme::current().color());
}

// The background picture: 1504 × 578, grey shapes of low opacity over the skin colour, stretched
// to the background widget as a border image was. It is the home screen's largest picture
// (3.5 MB decoded), so it is decoded on a thread of its own (in a window, once the window has
// been painted: the home screen slides in after the first paint). It is
// kept only until the widget has its picture at its own size (HomePageUpUi::shownBackgroundSize)
// and is not sliding (HomePageUpUi::holdBackground): a widget of another size decodes it again.
std::shared_future<QImage> &backgroundJob()
{
    static std::shared_future<QImage> job;
    return job;
}

std::atomic<int> decodes{0};
int holders = 0; // the home screens holding the decoded picture (HomePageUpUi::holdBackground)

const QImage &background()
{
    HomePageUpUi::prepareBackground();
    return backgroundJob().get(); // waits if the thread is not done yet (the first paint only)
}

// The decoded picture goes once the turn is over (a widget laid out again in the same turn
// still finds it).
void releaseBackground()
{
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(0, qApp, [] {
        pending = false;
        if (holders == 0)
            backgroundJob() = std::shared_future<QImage>();
    });
}

// Lets the picture go if it has been decoded (a decoding still under way is not waited for).
void releaseDecodedBackground()
{
    const std::shared_future<QImage> &job = backgroundJob();
    if (job.valid() && job.wait_for(std::chrono::seconds(0)) == std::future_status::ready && !job.get().isNull())
        releaseBackground();
}
} // namespace

HomePageUpUi::HomePageUpUi(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::HomePageUpUi)
{
    // The tiles' large pictures, premultiplied already (widgets/SheetPictures.h).
    SheetPictures::prepare();
    ui->setupUi(this);
    // The tiles' hover pictures are decoded when the pointer first comes, not for the first
    // paint (a button shown below polishes its style sheet at once).
    HoverPictures::deferTo(this);
    // The background is not part of the window's first paint (the home screen slides in after
    // it, from nothing): in a window not shown yet its decoding starts once the window has been
    // painted. In a window shown (the main window makes its home screen in the turn after its
    // first paint) and in a home screen of its own it starts at once. The slide's first frame
    // takes it.
    if (parent && !parent->isVisible())
        parent->installEventFilter(this);
    else
        prepareBackground();
    ui->widget->installEventFilter(this);
    ui->stackedWidget->setCurrentIndex(0);
    const ModuleSet &set = ModuleSet::current();

    // One picture button per module the bank holds.
    const struct {
        bool present;
        QPushButton *button;
    } modules[] = {
        {set.has(Module::QuestionBank), ui->pushButton_questionBank},  {set.has(Module::PredictedPapers), ui->pushButton_predictedPapers},
        {set.has(Module::Video), ui->pushButton_video},         {set.has(Module::SecretPapers), ui->pushButton_secretPapers},
        {set.has(Module::TestSites), ui->pushButton_testSites},     {set.has(Module::CircledPapers), ui->pushButton_circledPapers},
    };
    int count = 0;
    for (const auto &module : modules) {
        if (module.present)
            ++count;
        else
            module.button->hide();
    }
    // Few modules: repair, about and backup fill the row.
    QPushButton *const fillers[] = {ui->pushButton_website, ui->pushButton_about, ui->pushButton_beifen};
    for (QPushButton *filler : fillers)
        filler->hide();
    if (count <= 4) {
        for (int i = 0; i < qMin(5 - count, 3); ++i)
            fillers[i]->show();
    }

    if (parent) {
        connect(ui->pushButton_skin, SIGNAL(clicked(bool)), parent, SLOT(on_pushButton_skin_clicked()));
        connect(ui->pushButton_max, SIGNAL(clicked(bool)), parent, SLOT(on_pushButton_max_clicked()));
        connect(ui->pushButton_min, SIGNAL(clicked(bool)), parent, SLOT(on_pushButton_min_clicked()));
        connect(ui->pushButton_exit, SIGNAL(clicked(bool)), parent, SLOT(on_pushButton_exit_clicked()));
    }
    // The tiles (modules, fillers, feedback, the subject and the exam date) take Tab and a click
    // in the order they are shown, the window buttons Tab after them (a click leaves the focus
    // where it is); Space or Return press them. The main window takes the focus off them when
    // the home screen slides away.
    QWidget *previous = nullptr;
    for (QWidget *tile : tiles() + windowButtons()) {
        if (tiles().contains(tile))
            tile->setFocusPolicy(Qt::StrongFocus);
        if (previous)
            setTabOrder(previous, tile);
        previous = tile;
    }

    applyLogos();
    readExamCountdown();
    ui->pushButton_subjectName->setText(PublicData::getPublicData()->subjectTitle);

    const QString logoDir = InstalledEdition::logoDir();
    if (QFile::exists(QStringLiteral("%1/label_proxy_new.png").arg(logoDir))) {
        ui->stackedWidget->setCurrentIndex(1);
        ui->label_proxy_new->setStyleSheet(QStringLiteral("border-image: url(%1/label_proxy_new.png);").arg(logoDir));
        ui->label_kestra_new->setStyleSheet(QStringLiteral("border-image: url(%1/label_kestra_new.png);").arg(logoDir));
    }
    // The tiles and logos left hidden (the fillers where the bank has enough modules) decode
    // their pictures when they are shown, not when the home screen is polished.
    HoverPictures::deferWhileHidden(this);
    Theme::follow(this, [this] { applySkin(); });
}

QList<QWidget *> HomePageUpUi::tiles() const
{
    return {ui->pushButton_questionBank,         ui->pushButton_predictedPapers,      ui->pushButton_circledPapers,    ui->pushButton_video,
            ui->pushButton_secretPapers,       ui->pushButton_testSites,      ui->pushButton_website, ui->pushButton_about,
            ui->pushButton_beifen,  ui->pushButton_moreFunctions,      ui->pushButton_yijianfankui, ui->pushButton_subjectName,
            ui->pushButton_chooseSubject, ui->pushButton_setExamTime};
}

QList<QWidget *> HomePageUpUi::windowButtons() const
{
    return {ui->pushButton_skin, ui->pushButton_config, ui->pushButton_min, ui->pushButton_max, ui->pushButton_exit};
}

void HomePageUpUi::prepareBackground()
{
    std::shared_future<QImage> &job = backgroundJob();
    if (job.valid())
        return;
    const auto decode = [] {
        ++decodes;
        // In the format the window's painter blends without converting.
        return DecodedPicture::read(QStringLiteral(":/MainHomePage/images/MainHomePage/mainhomepage_bk.png"));
    };
    try {
        job = std::async(std::launch::async, decode).share();
    } catch (const std::system_error &) {
        job = std::async(std::launch::deferred, decode).share(); // no thread: decoded when painted
        return;
    }
    // A program that ends at once does not leave the thread reading the resources as they go.
    qAddPostRoutine([] {
        if (backgroundJob().valid())
            backgroundJob().wait();
    });
}

QSize HomePageUpUi::shownBackgroundSize() const
{
    return m_greyBackground.isNull() ? m_shownBackground.size() : m_greyBackground.size();
}

int HomePageUpUi::shownBackgroundBytes() const
{
    return m_greyBackground.isNull() ? int(m_shownBackground.sizeInBytes()) : m_greyBackground.byteCount();
}

int HomePageUpUi::backgroundDecodes()
{
    return decodes;
}

bool HomePageUpUi::backgroundPrepared()
{
    return backgroundJob().valid();
}

void HomePageUpUi::holdBackground(bool hold)
{
    if (hold == m_holdBackground)
        return;
    m_holdBackground = hold;
    holders += hold ? 1 : -1;
    if (hold)
        return; // (the slide's first frame decodes the picture if it is not there)
    // Let go once the picture of the widget's last size is made (or no paint is to come).
    if (shownBackgroundSize() == ui->widget->size() || !isVisible())
        releaseDecodedBackground();
}

bool HomePageUpUi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Paint) {
        parent()->removeEventFilter(this);
        prepareBackground();
        return QWidget::eventFilter(watched, event);
    }
    if (watched == ui->widget && event->type() == QEvent::Paint) {
        // Over the skin colour the style sheet paints, stretched and smoothed as a border image
        // is: stretched once for the widget's size, the decoded picture then let go.
        if (shownBackgroundSize() != ui->widget->size()) {
            const QImage &picture = background();
            m_shownBackground = QImage();
            m_greyBackground = GreyPicture();
            if (!picture.isNull() && !ui->widget->size().isEmpty()) {
                // Its shades are grey: kept in half the memory, painted the same.
                m_greyBackground = GreyPicture::stretch(picture, ui->widget->size());
                if (m_greyBackground.isNull()) {
                    m_shownBackground = QImage(ui->widget->size(), QImage::Format_ARGB32_Premultiplied);
                    m_shownBackground.fill(Qt::transparent);
                    QPainter stretch(&m_shownBackground);
                    stretch.setRenderHint(QPainter::SmoothPixmapTransform);
                    stretch.drawImage(m_shownBackground.rect(), picture);
                }
            }
            // (A picture that did not decode is not tried again.)
            if (!picture.isNull() && !m_holdBackground)
                releaseBackground();
        }
        if (!m_greyBackground.isNull()) {
            QPainter painter(ui->widget);
            m_greyBackground.paint(painter, static_cast<QPaintEvent *>(event)->rect());
        } else if (!m_shownBackground.isNull()) {
            QPainter painter(ui->widget);
            painter.drawImage(0, 0, m_shownBackground);
        }
    }
    return QWidget::eventFilter(watched, event);
}

HomePageUpUi::~HomePageUpUi()
{
    // A home screen that goes while it slides lets the picture go.
    if (m_holdBackground && --holders == 0 && qApp)
        releaseDecodedBackground();
    delete m_menu;
    delete ui;
}

void HomePageUpUi::applyLogos()
{
    ui->label_mylogo->hide();
    ui->label_onlymylogo->hide();
    ui->label_proxy->hide();
    const Edition edition = InstalledEdition::current().edition();
    if (edition == Edition::Maker || edition == Edition::MakerSecond) {
        ui->label_onlymylogo->show();
        return;
    }
    if (edition == Edition::PartnerSite) {
        ui->label_mylogo->show();
        ui->label_proxy->show();
        return;
    }
    ui->label_mylogo->show();
    if (QFile::exists(InstalledEdition::logoPath())) {
        ui->label_proxy->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(InstalledEdition::logoPath()));
        ui->label_proxy->show();
    } else {
        ui->label_mylogo->hide();
        ui->label_onlymylogo->show();
    }
    if (QFile::exists(InstalledEdition::logoDir() + QStringLiteral("/about_normal.png")))
        ui->pushButton_about->setStyleSheet(QStringLiteral("QPushButton{background-color: none;border-image: url(%1/about_normal.png);}"
                                                           "QPushButton:hover{\tborder-image: url(%1/about_hover.png);}")
                                                .arg(InstalledEdition::logoDir()));
}

void HomePageUpUi::readExamCountdown()
{
    // The button keeps its own text until the date arrives, and when none is set.
    m_examDate = BankReader::instance().examDate();
    m_examDate
        .then(this,
              [this](const std::optional<QString> &examDate) {
                  if (!examDate)
                      return;
                  const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
                  const int days = PublicData::daysBetween(*examDate, today);
                  ui->pushButton_setExamTime->setText(QStringLiteral("距离考试还有%1天").arg(days));
              })
        .orElse(this, [](const BankError &error) { qCWarning(lcShell) << error.text; });
}

void HomePageUpUi::initConfigMenu(int, const QStringList &names)
{
    delete m_menu;
    m_menu = new QMenu(this);
    for (int i = 0; i < names.size(); ++i) {
        QAction *action = m_menu->addAction(names.at(i));
        action->setData(i);
        connect(action, &QAction::triggered, this, [this, i] { emit commandChosen(MainCommands::ofMenuEntry(i)); });
    }
    ui->pushButton_config->setMenu(m_menu);
    m_menu->setStyleSheet(menuStyle());
}

void HomePageUpUi::applySkin()
{
    const QString colour = Theme::current().color();
    // Only the background widget itself: its children keep their own pictures on it. The
    // background picture is painted over the colour by eventFilter.
    ui->widget->setStyleSheet(QStringLiteral("#widget{background-color: rgba(%1);}").arg(colour));
    if (m_menu)
        m_menu->setStyleSheet(menuStyle());
}

void HomePageUpUi::setExamTimeText(const QString &text)
{
    m_examDate.drop(); // a date read before this one was set is not shown over it
    ui->pushButton_setExamTime->setText(text);
}

void HomePageUpUi::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTiles();
}

void HomePageUpUi::fitTiles()
{
    // The picture buttons are drawn for a window 700 high; in a lower window they shrink (their
    // pictures scale) so that the feedback button stays below the row and nothing is cut off.
    const QSize tile(160, 214);
    const QSize feedback(104, 85);
    QList<QPushButton *> tiles;
    for (QPushButton *button : {ui->pushButton_questionBank, ui->pushButton_predictedPapers, ui->pushButton_circledPapers, ui->pushButton_video, ui->pushButton_secretPapers,
                                ui->pushButton_testSites, ui->pushButton_website, ui->pushButton_about, ui->pushButton_beifen,
                                ui->pushButton_moreFunctions})
        tiles << button;
    QLayout *layout = ui->widget->layout();
    if (!layout || height() <= 0)
        return;
    const int others = layout->minimumSize().height() - ui->pushButton_questionBank->minimumHeight() - ui->pushButton_yijianfankui->minimumHeight();
    qreal scale = qreal(height() - others) / (tile.height() + feedback.height());
    int shown = 0;
    for (QPushButton *button : qAsConst(tiles))
        shown += button->isVisibleTo(this) ? 1 : 0;
    if (shown > 0) {
        const int spacing = qMax(0, ui->horizontalLayout_tiles->spacing());
        const QMargins margins = layout->contentsMargins();
        const int room = width() - margins.left() - margins.right() - spacing * (shown - 1) - 20;
        scale = qMin(scale, qreal(room) / (shown * tile.width()));
    }
    scale = qBound(0.5, scale, 1.0);
    const QSize tileSize(qRound(tile.width() * scale), qRound(tile.height() * scale));
    const QSize feedbackSize(qRound(feedback.width() * scale), qRound(feedback.height() * scale));
    if (ui->pushButton_questionBank->size() == tileSize && ui->pushButton_questionBank->minimumSize() == tileSize
        && ui->pushButton_yijianfankui->minimumSize() == feedbackSize)
        return;
    for (QPushButton *button : qAsConst(tiles))
        button->setFixedSize(tileSize);
    ui->pushButton_yijianfankui->setFixedSize(feedbackSize);
}

void HomePageUpUi::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
}

void HomePageUpUi::on_pushButton_questionBank_clicked() { emit moduleChosen(ModuleId::Questions); }
void HomePageUpUi::on_pushButton_predictedPapers_clicked() { emit moduleChosen(ModuleId::PredictedPapers); }
void HomePageUpUi::on_pushButton_circledPapers_clicked() { emit moduleChosen(ModuleId::CircledPapers); }
void HomePageUpUi::on_pushButton_video_clicked() { emit moduleChosen(ModuleId::Video); }
void HomePageUpUi::on_pushButton_secretPapers_clicked() { emit moduleChosen(ModuleId::SecretPapers); }
void HomePageUpUi::on_pushButton_testSites_clicked() { emit moduleChosen(ModuleId::TestSites); }
void HomePageUpUi::on_pushButton_moreFunctions_clicked() { emit moduleChosen(ModuleId::MoreFunctions); }
void HomePageUpUi::on_pushButton_yijianfankui_clicked() { emit commandChosen(MainCommand::Feedback); }
void HomePageUpUi::on_pushButton_subjectName_clicked() { emit commandChosen(MainCommand::SubjectCatalogue); }
void HomePageUpUi::on_pushButton_chooseSubject_clicked() { emit commandChosen(MainCommand::SubjectCatalogue); }
void HomePageUpUi::on_pushButton_setExamTime_clicked() { emit commandChosen(MainCommand::ExamDate); }
void HomePageUpUi::on_pushButton_about_clicked() { emit commandChosen(MainCommand::About); }
void HomePageUpUi::on_pushButton_beifen_clicked() { emit commandChosen(MainCommand::Backup); }
// The button of the data repair's picture (its designer name is older than its picture).
void HomePageUpUi::on_pushButton_website_clicked() { emit commandChosen(MainCommand::Repair); }
