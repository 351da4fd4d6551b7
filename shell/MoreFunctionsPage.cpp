#include "shell/MoreFunctionsPage.h"
#include "ui_MoreFunctionsPage.h"

#include <QDebug>
#include <QFile>

#include "core/InstalledEdition.h"
#include "platform/FocusFrame.h"
#include "shell/AddDataCell.h"
#include "shell/CompanionProgram.h"
#include "shell/DataKit.h"
#include "shell/Logging.h"
#include "shell/MainCommands.h"
#include "shell/ModuleKit.h"
#include "shell/NormalAppForm.h"
#include "widgets/UserNotice.h"

namespace {
const QString kPictures = QStringLiteral(":/MoveFuntions/images/MoveFuntions/");

AddDataItem makeItem(int id, int type, const QString &name, const QString &picture, const QString &loadPath)
{
    AddDataItem item;
    item.isUrl = false;
    item.id = id;
    item.type = type;
    item.name = name;
    item.iconPath = kPictures + picture;
    item.loadPath = loadPath;
    return item;
}
} // namespace

MoreFunctionsPage::MoreFunctionsPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MoreFunctionsPage)
{
    ui->setupUi(this);
    fill();
}

MoreFunctionsPage::~MoreFunctionsPage()
{
    while (QLayoutItem *item = ui->verticalLayout_Cell->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    delete m_examGuide;
    delete ui;
}

QVector<AddDataItem> MoreFunctionsPage::builtInItems(Edition edition, int examGuideCount)
{
    QVector<AddDataItem> items;
    if (isMakerOrPartnerSite(edition)) {
        items << makeItem(0, 0, QStringLiteral("在线考试"), QStringLiteral("zaixiankaoshi_normal.png"), QStringLiteral("this_0"));
        items << makeItem(1, 0, QStringLiteral("考试资讯"), QStringLiteral("kaoshizixun_normal.png"), QStringLiteral("this_1"));
    }
    if (examGuideCount > 1)
        items << makeItem(kExamGuideTile, 0, QStringLiteral("考试指南"), QStringLiteral("kaoshizhinan_normal.png"), QStringLiteral("this_2"));
    items << makeItem(3, 0, QStringLiteral("数据修复"), QStringLiteral("shujuxiufu_normal.png"), QStringLiteral("this_3"));
    items << makeItem(4, 0, QStringLiteral("切换科目"), QStringLiteral("xuanzekemu_normal.png"), QStringLiteral("this_4"));
    items << makeItem(5, 0, QStringLiteral("数据同步"), QStringLiteral("DataSynchronizationDialog_normal.png"), QStringLiteral("this_5"));
    items << makeItem(6, 1, QStringLiteral("便签"), QStringLiteral("notebook_note.png"), QStringLiteral("Jotbook.exe"));
    return items;
}

void MoreFunctionsPage::fill()
{
    // One line in the footer, as on the other pages.
    ui->label_Contactus->setText(QString(InstalledEdition::current().contactText()).replace(QLatin1Char('\n'), QLatin1Char('\t')));
    // The tiles show at once; the exam guide's tile joins them when the bank has a guide.
    setTiles(0);
    m_guideCount = BankReader::instance().examOutlineCount();
    m_guideCount
        .then(this,
              [this](int guides) {
                  if (guides > 1)
                      setTiles(guides);
                  emit guideCountRead();
              })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcShell) << error.text;
            emit guideCountRead();
        });

    // Its reader comes with the data services.
    if (QFile::exists(QStringLiteral("MoreData.xml")))
        DataKit::load(this, [this](DataKit *kit, const QString &reason) {
            QString error;
            if (!kit)
                qCWarning(lcShell) << DataKit::failureMessage(reason);
            else if (!kit->readExtraItems(QStringLiteral("MoreData.xml"), m_items, &error))
                qCWarning(lcShell) << error;
        });
}

void MoreFunctionsPage::setTiles(int examGuideCount)
{
    NormalAppForm *old = m_grid;
    const int at = old ? ui->verticalLayout_Cell->indexOf(old) : -1;
    m_grid = new NormalAppForm(this);
    m_grid->setItems(QStringLiteral("默认应用项"), kPictures + QStringLiteral("AppNormal_mormal.png"),
                     builtInItems(InstalledEdition::current().edition(), examGuideCount), 8, NormalAppForm::Frame::Foldable);
    ui->verticalLayout_Cell->insertWidget(at, m_grid);
    if (!old)
        return;
    // The keys stay on the tile they were on (the count may come after the user tabbed into the
    // grid): the new grid is shown and takes them before the old one goes with its tiles.
    QWidget *focus = window()->focusWidget();
    if (focus && old->isAncestorOf(focus)) {
        m_grid->show();
        const auto *framed = qobject_cast<AddDataCell *>(focus);
        AddDataCell *same = nullptr;
        for (AddDataCell *tile : m_grid->findChildren<AddDataCell *>()) {
            if (framed && tile->id() == framed->id() && tile->type() == framed->type())
                same = tile;
        }
        if (same)
            same->setFocus(Qt::OtherFocusReason);
        else
            FocusFrame::focusFirstIn(m_grid);
    }
    delete old;
}

void MoreFunctionsPage::showNormalContent()
{
    if (ui->verticalLayout_Form->indexOf(ui->widget_Normal) < 0)
        ui->verticalLayout_Form->addWidget(ui->widget_Normal);
    if (ui->widget_Normal->isHidden())
        ui->widget_Normal->show();
}

MoreFunctionsPage::Tile MoreFunctionsPage::tileOf(int type, int id)
{
    // The kinds an item holds (AddDataItem::type): 0 a function of the program, 1 a program
    // beside it.
    if (type == 1)
        return Tile::Companion;
    if (type != 0)
        return Tile::None;
    if (id == kExamGuideTile)
        return Tile::ExamGuide;
    return MainCommands::ofTile(id) != MainCommand::None ? Tile::Command : Tile::None;
}

void MoreFunctionsPage::receiveCellPress(int type, int id)
{
    ++m_presses;
    switch (tileOf(type, id)) {
    case Tile::Companion:
        CompanionProgram::startForTile(id);
        return;
    case Tile::ExamGuide:
        openExamGuide();
        return;
    case Tile::Command:
        showNormalContent();
        emit commandChosen(MainCommands::ofTile(id));
        return;
    case Tile::None:
        break;
    }
    qCWarning(lcShell) << "more functions: a tile of kind" << type << "and number" << id << "does nothing";
}

void MoreFunctionsPage::closeExamGuide()
{
    // The keys go back to the tile that opened the guide (before the guide hides: Qt would move
    // them on along the Tab chain, out of the page).
    QWidget *focus = window()->focusWidget();
    const bool hadKeys = m_examGuide && focus && m_examGuide->isAncestorOf(focus);
    showNormalContent();
    if (hadKeys && m_guideOpener && m_guideOpener->isVisible())
        m_guideOpener->setFocus(Qt::OtherFocusReason);
    // Its page goes (it is the one that asked, so later).
    if (m_examGuide) {
        ui->verticalLayout_Form->removeWidget(m_examGuide);
        m_examGuide->hide();
        m_examGuide->deleteLater();
        m_examGuide = nullptr;
    }
}

void MoreFunctionsPage::openExamGuide()
{
    // The guide comes with the module library, loaded on a thread when it is not there yet; a
    // press made meanwhile wins over this one.
    const int press = m_presses;
    QWidget *focus = window()->focusWidget();
    m_guideOpener = focus && isAncestorOf(focus) ? focus : nullptr;
    ModuleKit::load(this, [this, press](ModuleKit *kit, const QString &reason) {
        if (press != m_presses)
            return;
        while (QLayoutItem *item = ui->verticalLayout_Form->takeAt(0)) {
            if (QWidget *w = item->widget())
                w->close();
            delete item;
        }
        if (!kit) {
            showNormalContent();
            UserNotice::show(window(), ModuleKit::failureMessage(reason));
            return;
        }
        if (!m_examGuide)
            m_examGuide = kit->makeExamGuide(this, [this] { closeExamGuide(); });
        ui->verticalLayout_Form->addWidget(m_examGuide);
        m_examGuide->show();
        kit->showExamGuide(m_examGuide);
        // Opened by keys: the keys go on into the guide (its 返回 first), not to wherever Qt
        // moved them when the tile went.
        if (m_guideOpener)
            FocusFrame::focusFirstIn(m_examGuide);
    });
}
