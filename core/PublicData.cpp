#include "core/PublicData.h"

#include <QByteArray>
#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <mutex>
#include <QNetworkRequest>
#include <QStringList>
#include <QTextCodec>

#include "core/PublicIniData.h"

namespace {
// Style-sheet templates; "%1" and "%2" are colour texts. (The tree-view template once carried a
// stray "}" after its item rule, which made Qt reject the whole sheet.)
const char kTabBar[] = "QTabBar::tab{ border-top:1px solid rgb(249,249,249);max-height:20px;min-height:20px; min-width:95px;color:rgb(50,50,50);padding:0px 0px 0px 0px;border-image:none;margin: 0px;padding-top:5px;padding-bottom:5px;font: 75 12pt \"微软雅黑\"; }QTabBar::tab:selected{border-left:1px solid rgba(%1);border-right:1px solid rgba(%1);border-top:1px solid rgba(%1);color:rgb(50,50,50);background-color:rgb(249,249,249);border-image:none;margin: 0px;}   QTabWidget::pane { border-top: 1px solid rgba(%1);position: absolute;top: -1px;border-right: 1px solid rgba(%1);border-left: 1px solid rgba(%1);border-bottom: 1px solid rgba(%1);}";
const char kTableWidget[] = "QTableWidget{  border:0px;font: 75 12pt \"微软雅黑\";}QHeaderView::section{border:0px;min-height:35px;font: 75 12pt \"微软雅黑\";}QTableWidget::item {color: rgba(%1);border-bottom:1px solid rgba(230,230,230,255);}QTableWidget::item:hover {background-color: rgba(%2);color: rgba(%1);}QTableWidget::item:selected {background-color: rgba(%2);color: rgba(%1);}";
const char kTableView[] = "QTableView{border:0px;font: 75 12pt \"微软雅黑\";}QHeaderView::section{border:0px;min-height:35px;font: 75 12pt \"微软雅黑\";}QTableView::item {color: rgba(%1);border-bottom:1px solid rgba(230,230,230,255);}QTableView::item:hover {background-color: rgba(%2);color: rgba(%1);}QTableView::item:selected {background-color: rgba(%2);color: rgba(%1);}";
const char kTreeView[] = "QTreeView {show-decoration-selected: 1;border:none; font: 75 12pt \"微软雅黑\";} QTreeView::item {  height: 35px;  border: none;  color: rgba(%1);  border-bottom:1px solid rgba(230,230,230,255);} QTreeView::item:hover, QTreeView::branch:hover {  background-color: rgba(%2);} QTreeView::item:selected, QTreeView::branch:selected {  background-color: rgba(%2); }QTreeView::branch:has-children:!has-siblings:closed, QTreeView::branch:closed:has-children:has-siblings {  border-image: none;   image: url(:/VideoImages/images/VideoImages/TreeItemIcon.png); }  QTreeView::branch:open:has-children:!has-siblings,  QTreeView::branch:open:has-children:has-siblings  {  border-image: none;  image: url(:/VideoImages/images/VideoImages/TreeItemIconOpen.png);}";
const char kTreeWidget[] = "QTreeWidget{margin-left:-18;border:0px;border-right:0.5px solid rgb(211,211,211); font: 75 12pt \"微软雅黑\";}QTreeWidget::item {font: 75 12pt \"微软雅黑\";color: rgba(%1);border:0px;min-height:35px;border-bottom:1px solid rgba(230,230,230,255);}QTreeWidget::item:hover { background-color: rgba(%2);color: rgba(%1);} QTreeWidget::item:selected { background-color: rgba(%2);color: rgba(%1);}QToolTip{background-color:none;border-image:none;}";
const char kProgressBar[] = "QProgressBar{border:0px;background-color: rgba(220, 220, 220,255);}QProgressBar::chunk {background-color: rgba(%1);}";

const QString kListTextColor = QStringLiteral("91,91,91,255");
const QString kMalformedColor = QStringLiteral("0,0,0,255");
} // namespace

PublicData *PublicData::getPublicData()
{
    static std::mutex creation;
    static PublicData *instance = nullptr;
    std::lock_guard<std::mutex> lock(creation);
    if (!instance)
        instance = new PublicData;
    return instance;
}

PublicData::PublicData()
    : QObject(nullptr)
{
    logoPath = logoDir + QStringLiteral("/logo.png");
    bigLogoPath = logoDir + QStringLiteral("/biglogo.png");
    proxyButtonPath = logoDir + QStringLiteral("/ProxyButton");
    skinTable.insert(QStringLiteral("blue"), new SkinColors(QStringLiteral("95,182,2,255"), QStringLiteral("239,245,233,255")));
    skinTable.insert(QStringLiteral("green"), new SkinColors(QStringLiteral("39,153,250,255"), QStringLiteral("239,246,252,255")));
    skinTable.insert(QStringLiteral("pink"), new SkinColors(QStringLiteral("255,127,167,255"), QStringLiteral("254,242,245,255")));
    skinTable.insert(QStringLiteral("back"), new SkinColors(QStringLiteral("53,53,53,255"), QStringLiteral("244,244,244,255")));
    skinTable.insert(QStringLiteral("skin_5"), new SkinColors(QStringLiteral("0, 159, 168,255"), QStringLiteral("236,245,246,255")));
    skinTable.insert(QStringLiteral("skin_6"), new SkinColors(QStringLiteral("251,65,65,255"), QStringLiteral("250,245,245,255")));
    skinTable.insert(QStringLiteral("skin_7"), new SkinColors(QStringLiteral("0, 126, 138,255"), QStringLiteral("0, 126, 138,30")));
    skinTable.insert(QStringLiteral("skin_8"), new SkinColors(QStringLiteral("0, 123, 168,255"), QStringLiteral("0, 123, 168,30")));
}

PublicData::~PublicData()
{
    qDeleteAll(skinTable);
}

void PublicData::setConfigValue(const QString &key, const QString &value)
{
    ConfigIni ini;
    ini.setValue(key, value);
    ini.sync();
}

QString PublicData::getConfigValue(const QString &key)
{
    ConfigIni ini;
    return ini.value(key).toString();
}

void PublicData::setDataSynchronization(bool on)
{
    isDataSynchronization = on;
    setConfigValue(ConfigKeys::IsDataSynchronization, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void PublicData::setRequestHeaders(QNetworkRequest &request) const
{
    request.setRawHeader("kestract", "client");
    request.setRawHeader("kestraver", version.toLatin1());
}

void PublicData::urlEncodeGb2312(const QString &text, QByteArray &out)
{
    QTextCodec *codec = QTextCodec::codecForName("GB2312");
    if (!codec || !codec->canEncode(text))
        return;
    const QByteArray bytes = codec->fromUnicode(text);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 1 && byte <= 127)
            out.append(c);
        else
            out.append(QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper().toLatin1());
    }
}

QString PublicData::elideText(const QFont &font, const QString &text, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) >= width)
        return metrics.elidedText(text, Qt::ElideRight, width);
    return text;
}

QString PublicData::lightenColor(const QString &color)
{
    if (color.isEmpty())
        return kMalformedColor;
    const QStringList parts = color.split(QLatin1Char(','));
    if (parts.size() < 4)
        return kMalformedColor;
    const int red = qMin(parts.at(0).trimmed().toInt() + 20, 255);
    const int green = qMin(parts.at(1).trimmed().toInt() + 20, 255);
    const int blue = parts.at(2).trimmed().toInt();
    const int alpha = parts.at(3).trimmed().toInt();
    return QStringLiteral("%1,%2,%3,%4").arg(red).arg(green).arg(blue).arg(alpha);
}

int PublicData::daysBetween(const QString &first, const QString &second)
{
    if (!first.contains(QLatin1Char('-')) || !second.contains(QLatin1Char('-')))
        return 0;
    const auto toDate = [](const QString &text) {
        const QStringList parts = text.split(QLatin1Char('-'));
        if (parts.size() < 3)
            return QDate();
        return QDate(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), parts.at(2).trimmed().toInt());
    };
    const QDate a = toDate(first);
    const QDate b = toDate(second);
    if (!a.isValid() || !b.isValid())
        return 0;
    return static_cast<int>(b.daysTo(a));
}

QString PublicData::tabBarStyle(const QString &color) const
{
    return QString::fromUtf8(kTabBar).arg(color.isEmpty() ? kListTextColor : color);
}

QString PublicData::tableWidgetStyle(const QString &) const
{
    return QString::fromUtf8(kTableWidget).arg(kListTextColor, lightColor);
}

QString PublicData::tableViewStyle(const QString &) const
{
    return QString::fromUtf8(kTableView).arg(kListTextColor, lightColor);
}

QString PublicData::treeStyle(const QString &, Tree tree) const
{
    switch (tree) {
    case Tree::View:
        return QString::fromUtf8(kTreeView).arg(kListTextColor, lightColor);
    case Tree::Widget:
        return QString::fromUtf8(kTreeWidget).arg(kListTextColor, lightColor);
    }
    return QString();
}

QString PublicData::progressBarStyle() const
{
    return QString::fromUtf8(kProgressBar).arg(lightenColor(skinColor));
}

QString PublicData::firstSkinName()
{
    return QStringLiteral("blue");
}

QString PublicData::knownSkinName(const QString &name) const
{
    return skinTable.contains(name) ? name : firstSkinName();
}

int PublicData::agentIdFor(Edition edition)
{
    return edition != Edition::Maker ? toStored(edition) : 282;
}
