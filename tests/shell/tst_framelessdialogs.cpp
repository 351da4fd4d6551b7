// The frameless dialogs on a desktop without a compositor, the frameless panels drawn inside the
// main window, and what every window of studydesk and Jotpad set up as one (platform/
// FramelessWindow) is to the desktop, each widget of it polished once.
//
// A window without a compositor has no see-through pixels: what it leaves unpainted shows black.
// The dialogs are therefore rendered here over black, and what the window's mask lets through
// must be the dialog's frame and inside, with no dark band along an edge and no edge cut off.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "SeenColours.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "TestSupport.h"
#include "bankhome/SetExamTime.h"
#include "cells/NoteDialog.h"
#include "dataservices/ConfigDialog.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "dataservices/FeedbackDialog.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "exam/ComputerExamForm.h"
#include "exam/ComputerExamScreens.h"
#include "exam/HelpDialog.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "jotpad/JotpadWindow.h"
#include "jotpad/NoteBookWidget.h"
#include "jotpad/NoteQuestion.h"
#include "jotpad/NoteStore.h"
#include "papers/MyTxtBook.h"
#include "papers/QtRadioExamForm.h"
#include "papers/YtRadioExamForm.h"
#include "platform/Compositing.h"
#include "practice/CellBk.h"
#include "practice/ClearQuestionsRecord.h"
#include "practice/FontBk.h"
#include "practice/InterpretationForm.h"
#include "practice/QuestionConfig.h"
#include "practice/ReturnQuestionsDialog.h"
#include "reports/ViewReport.h"
#include "shell/AboutApp.h"
#include "platform/ScreenRoom.h"
#include "widgets/FramelessDialog.h"
#include "shell/SkinDialog.h"
#include "shell/WelcomeWidget.h"
#include "video/FFmpegWidget.h"
#include "video/VideoWidget.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SearchLineEdit.h"
#include "widgets/Theme.h"
#include "EventWait.h"

namespace {

const QString kColour = QStringLiteral("95,182,2,255");

std::unique_ptr<QWidget> makeDialog(const QString &name)
{
    if (name == QLatin1String("backup")) {
        auto dialog = std::make_unique<ConfigDialog>();
        Theme::current().useColor(kColour);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        return dialog;
    }
    if (name == QLatin1String("synchronisation")) {
        auto dialog = std::make_unique<DataSynchronizationDialog>();
        Theme::current().useColor(kColour);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        return dialog;
    }
    if (name == QLatin1String("repair")) {
        auto dialog = std::make_unique<DataRecoveryWidget>();
        Theme::current().useColor(kColour);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        return dialog;
    }
    if (name == QLatin1String("exit")) {
        auto dialog = std::make_unique<ChoiceDialog>();
        dialog->setButtonColor(kColour);
        dialog->setMessage(QStringLiteral("确定要退出程序吗？"));
        return dialog;
    }
    if (name == QLatin1String("jotpad question")) {
        auto dialog = std::make_unique<jotpad::NoteQuestion>(jotpad::NoteBookWidget::deleteQuestionText(),
                                                             QStringLiteral("删除"), nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        return dialog;
    }
    auto dialog = std::make_unique<NoteDialog>();
    Theme::current().useColor(kColour);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog;
}

// Light enough to be the frame line or the white inside; a shadow drawn over black is far darker.
bool light(const QColor &c)
{
    return qMin(c.red(), qMin(c.green(), c.blue())) >= 0xc0;
}

QString describe(const QPoint &p, const QColor &c)
{
    return QStringLiteral("(%1,%2) %3").arg(p.x()).arg(p.y()).arg(c.name());
}

// Every window and panel of both programs that its constructor sets up as one (its window type
// and frame: platform/FramelessWindow.h), but studydesk's main window, by name, with its maker.
// All of them frameless but RadioExamForm, which keeps the desktop's frame.
const QHash<QString, std::function<QWidget *(QWidget *)>> &framelessMakers()
{
    using ExamKind = ExamTipDialog::Kind;
    static const QHash<QString, std::function<QWidget *(QWidget *)>> makers{
        {"ConfigDialog", [](QWidget *p) { return new ConfigDialog(p); }},
        {"DataSynchronizationDialog", [](QWidget *p) { return new DataSynchronizationDialog(p); }},
        {"DataRecoveryWidget", [](QWidget *p) { return new DataRecoveryWidget(p); }},
        {"FeedbackDialog", [](QWidget *p) { return new FeedbackDialog(p); }},
        {"SelectSubjectsDialog", [](QWidget *p) { return new SelectSubjectsDialog(p); }},
        {"SetExamTime", [](QWidget *p) { return new SetExamTime(p); }},
        {"NoteDialog", [](QWidget *p) { return new NoteDialog(p); }},
        {"ChoiceDialog", [](QWidget *p) { return new ChoiceDialog(p); }},
        {"MyMessageBox", [](QWidget *p) { return new MyMessageBox(p); }},
        {"AboutApp", [](QWidget *p) { return new AboutApp(p); }},
        {"HelpDialog", [](QWidget *p) { return new HelpDialog(p); }},
        {"QuestionTypeTipDialog", [](QWidget *p) { return new QuestionTypeTipDialog(p); }},
        {"ExamTipDialog NextSection", [](QWidget *p) { return new ExamTipDialog(ExamKind::NextSection, p); }},
        {"ExamTipDialog Submit", [](QWidget *p) { return new ExamTipDialog(ExamKind::Submit, p); }},
        {"ExamTipDialog Score", [](QWidget *p) { return new ExamTipDialog(ExamKind::Score, p); }},
        {"ExamTipDialog RefusedMove", [](QWidget *p) { return new ExamTipDialog(ExamKind::RefusedMove, p); }},
        {"MyTxtBook", [](QWidget *p) { return new MyTxtBook(p); }},
        {"ClearQuestionsRecord", [](QWidget *p) { return new ClearQuestionsRecord(p); }},
        {"ReturnQuestionsDialog", [](QWidget *p) { return new ReturnQuestionsDialog(p); }},
        {"QuestionConfig", [](QWidget *p) { return new QuestionConfig(p); }},
        {"CellBk", [](QWidget *p) { return new CellBk(p); }},
        {"FontBk", [](QWidget *p) { return new FontBk(p); }},
        {"InterpretationForm", [](QWidget *p) { return new InterpretationForm(p); }},
        {"WelcomeWidget", [](QWidget *p) { return new WelcomeWidget(p); }},
        {"FFmpegWidget", [](QWidget *p) { return new FFmpegWidget(p); }},
        {"VideoWidget", [](QWidget *p) { return new VideoWidget(p); }},
        {"SkinDialog", [](QWidget *p) { return new SkinDialog(p); }},
        {"YtRadioExamForm", [](QWidget *p) { return new YtRadioExamForm(p); }},
        {"ViewReport", [](QWidget *p) { return new ViewReport(p); }},
        {"ComputerExamForm", [](QWidget *p) { return new ComputerExamForm(p); }},
        {"RadioExamForm", [](QWidget *p) { return new RadioExamForm(p); }},
        // Its note store in the test's program folder (the current one).
        {"JotpadWindow", [](QWidget *p) { return new jotpad::JotpadWindow(p); }},
        {"NoteQuestion", [](QWidget *p) { return new jotpad::NoteQuestion(QStringLiteral("确定要删除吗？"), QStringLiteral("删除"), p); }},
    };
    return makers;
}

// A window of the makers' table, by name, made with the given parent.
QWidget *makeFrameless(const QString &name, QWidget *parent)
{
    return framelessMakers().value(name)(parent);
}

// Set up elsewhere than in the makers' table, and why.
const QHash<QString, QString> &setUpElsewhere()
{
    static const QHash<QString, QString> classes{
        {"MainWidget", "studydesk's main window: made with the whole program by the shell's tests"},
    };
    return classes;
}

// Windows set up by the constructor of a class they derive from, by that class.
const QHash<QString, QStringList> &setUpByTheirBase()
{
    static const QHash<QString, QStringList> classes{
        {"MessageDialog", {"ChoiceDialog", "MyMessageBox"}},
    };
    return classes;
}

// The classes of the programs' sources (every library folder and Jotpad) whose constructor sets
// up the widget it makes as a window or panel of its own: FramelessDialog::setUp or setUpModal,
// FramelessWindow::setUp or a window flag set on it. The class is the constructor's whose
// definition comes last before the call.
QStringList classesSetUpAsWindows(const QString &sourceRoot, QStringList *scanned)
{
    static const QRegularExpression setUp(QStringLiteral(
        R"((?:FramelessDialog::setUp(?:Modal)?|FramelessWindow::setUp)\(\s*this\b|(?<![\w>.:])setWindowFlags?\()"));
    static const QRegularExpression constructor(QStringLiteral(R"(\b(\w+)::\1\s*\()"));
    static const QStringList notPrograms{"bench", "cmake", "forms", "resources", "tests", "tools"};
    QStringList classes;
    const QDir root(sourceRoot);
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (notPrograms.contains(folder) || folder.startsWith(QLatin1String("build")) || folder.startsWith(QLatin1Char('.')))
            continue;
        QDirIterator files(root.filePath(folder), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            if (scanned)
                *scanned << file.fileName();
            const QString text = QString::fromUtf8(file.readAll());
            QRegularExpressionMatchIterator calls = setUp.globalMatch(text);
            while (calls.hasNext()) {
                const int at = calls.next().capturedStart();
                QString owner;
                QRegularExpressionMatchIterator made = constructor.globalMatch(text.left(at));
                while (made.hasNext())
                    owner = made.next().captured(1);
                if (!owner.isEmpty() && !classes.contains(owner))
                    classes << owner;
            }
        }
    }
    classes.sort();
    return classes;
}

// Counts how often the style polishes each widget. It is the application's style while it lives
// (a proxy of the style in use, which draws as that style does); the style in use before comes
// back when it goes.
class PolishCount
{
public:
    PolishCount()
        : m_previous(QApplication::style()->objectName())
        , m_style(new Counting(m_previous))
    {
        QApplication::setStyle(m_style);
    }
    ~PolishCount() { QApplication::setStyle(QStyleFactory::create(m_previous)); }
    int of(const QWidget *widget) const { return m_style->polishes.value(widget); }
    void stop() { m_style->counting = false; }

private:
    class Counting : public QProxyStyle
    {
    public:
        explicit Counting(const QString &base)
            : QProxyStyle(base)
        {
        }
        using QProxyStyle::polish;
        void polish(QWidget *widget) override
        {
            // Up to its first polish: a later one is the style of a widget shown (a sheet changed).
            if (counting && !widget->testAttribute(Qt::WA_WState_Polished))
                ++polishes[widget];
            QProxyStyle::polish(widget);
        }
        QHash<const QWidget *, int> polishes;
        bool counting = true;
    };
    const QString m_previous;
    Counting *const m_style;
};

// The window and every widget inside it.
QList<QWidget *> widgetsOf(QWidget *window)
{
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    return widgets;
}

// A page of a stacked widget (a tab's page too) and what lies on it: the form makes the page on
// its own and then puts it in, and Qt polishes what is on the page again as it is put in,
// whatever the window's set-up does.
bool onAStackedPage(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *w = widget; w && w != window; w = w->parentWidget()) {
        if (qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return true;
    }
    return false;
}

QString describe(const QWidget *widget)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
}

// The containers of a window whose sheets a test sets after the form: each plain container (a
// QWidget or QFrame as such) with widgets among its own children; the window itself where it has
// none and paints its sheet's background (a dialog).
QList<QWidget *> containersOfWidgets(QWidget *window)
{
    QList<QWidget *> containers;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(window)
            || (w->metaObject() != &QWidget::staticMetaObject && w->metaObject() != &QFrame::staticMetaObject))
            continue;
        const QList<QWidget *> children = w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (std::any_of(children.cbegin(), children.cend(), [](const QWidget *c) { return !c->isHidden(); }))
            containers << w;
    }
    if (containers.isEmpty() && qobject_cast<QDialog *>(window))
        containers << window;
    return containers;
}

// The points of a container (on a grid) where no widget inside it lies over it.
QList<QPoint> ownPoints(QWidget *container)
{
    QList<QRect> covered;
    for (QWidget *child : container->findChildren<QWidget *>()) {
        if (!child->isWindow() && child->isVisibleTo(container))
            covered << QRect(child->mapTo(container, QPoint(0, 0)), child->size());
    }
    QList<QPoint> points;
    for (int y = 2; y < container->height(); y += 4) {
        for (int x = 2; x < container->width(); x += 4) {
            const QPoint p(x, y);
            if (std::none_of(covered.cbegin(), covered.cend(), [p](const QRect &r) { return r.contains(p); }))
                points << p;
        }
    }
    return points;
}

// The fields of a window the user can type into, by object name (a date field by its own).
QList<QPair<QString, QWidget *>> typedFields(QWidget *window)
{
    QList<QPair<QString, QWidget *>> fields;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled())
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(w); line && !line->isReadOnly()) {
            auto *spin = qobject_cast<QAbstractSpinBox *>(line->parentWidget());
            if (spin && spin->isReadOnly())
                continue;
            fields.append({spin ? spin->objectName() : line->objectName(), spin ? static_cast<QWidget *>(spin) : line});
        } else if (auto *text = qobject_cast<QTextEdit *>(w); text && !text->isReadOnly()) {
            fields.append({text->objectName(), text});
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w); plain && !plain->isReadOnly()) {
            fields.append({plain->objectName(), plain});
        }
    }
    return fields;
}

} // namespace

class tst_FramelessDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        QVERIFY(m_folder.isValid());
    }
    void cleanupTestCase() { jotpad::NoteStore::instance().finish(); }
    void cleanup()
    {
        Compositing::overrideForTests(-1);
        ShellFixtures::cleanUp();
    }

    // Every window or panel that its constructor sets up as one is made by the makers' table, so
    // that the tests over every window reach it; a new one is not left out unseen.
    void everyWindowIsInTheTable()
    {
        const QString source = TestSupport::sourceDir();
        QVERIFY2(!source.isEmpty(), "SD_SOURCE_DIR is not set");
        QStringList scanned;
        const QStringList found = classesSetUpAsWindows(source, &scanned);
        QVERIFY2(scanned.size() > 100, qPrintable(QStringLiteral("%1 sources read").arg(scanned.size())));
        QSet<QString> inTable;
        for (const QString &name : framelessMakers().keys())
            inTable.insert(name.section(QLatin1Char(' '), 0, 0));
        QStringList missing;
        for (const QString &name : found) {
            const QStringList derived = setUpByTheirBase().value(name);
            const bool made = inTable.contains(name)
                || (!derived.isEmpty() && std::all_of(derived.cbegin(), derived.cend(), [&inTable](const QString &d) { return inTable.contains(d); }));
            if (!made && !setUpElsewhere().contains(name))
                missing << name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the makers' table: ") + missing.join(QStringLiteral(", "))));
        // What the table and the list of the others name is still set up as a window.
        QStringList gone;
        for (const QString &name : inTable.values() + setUpElsewhere().keys() + setUpByTheirBase().keys()) {
            bool setUp = found.contains(name);
            for (auto base = setUpByTheirBase().cbegin(); base != setUpByTheirBase().cend(); ++base)
                setUp = setUp || (base.value().contains(name) && found.contains(base.key()));
            if (!setUp)
                gone << name;
        }
        gone.sort();
        QVERIFY2(gone.isEmpty(), qPrintable(QStringLiteral("set up as no window: ") + gone.join(QStringLiteral(", "))));
    }

    void withoutCompositorOnlyTheFrameShows_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("backup") << "backup";
        QTest::newRow("synchronisation") << "synchronisation";
        QTest::newRow("repair") << "repair";
        QTest::newRow("exit confirmation") << "exit";
        QTest::newRow("note") << "note";
        QTest::newRow("Jotpad's delete question") << "jotpad question";
    }

    void withoutCompositorOnlyTheFrameShows()
    {
        QFETCH(QString, dialog);
        Compositing::overrideForTests(0);
        std::unique_ptr<QWidget> window = makeDialog(dialog);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(!window->testAttribute(Qt::WA_TranslucentBackground));

        // The visible frame lies inside the window, the shadow margin outside it on every side.
        const QRegion mask = window->mask();
        QVERIFY(!mask.isEmpty());
        const QRect frame = mask.boundingRect();
        const QRect all = window->rect();
        QVERIFY2(all.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        QVERIFY(frame.left() > all.left() && frame.top() > all.top());
        QVERIFY(frame.right() < all.right() && frame.bottom() < all.bottom());
        QVERIFY(frame.width() > all.width() * 9 / 10 && frame.height() > all.height() * 8 / 10);

        QImage shown(window->size(), QImage::Format_RGB32);
        shown.fill(Qt::black);
        // render() draws only what the mask lets through, placed from the mask's top left corner.
        window->render(&shown, frame.topLeft(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        shown.save(TestSupport::shotPath(QStringLiteral("nocompositor-%1.png").arg(dialog)));

        // From the middle of each edge inwards: the frame line, then the inside; no band.
        const QPoint centre = frame.center();
        const struct {
            QPoint start;
            QPoint step;
        } edges[] = {
            {QPoint(centre.x(), frame.top()), QPoint(0, 1)},
            {QPoint(frame.left(), centre.y()), QPoint(1, 0)},
            {QPoint(frame.right(), centre.y()), QPoint(-1, 0)},
            {QPoint(centre.x(), frame.bottom()), QPoint(0, -1)},
        };
        for (const auto &edge : edges) {
            QVERIFY(mask.contains(edge.start));
            int notWhite = 0;
            for (int i = 0; i < 6; ++i) {
                const QPoint p = edge.start + edge.step * i;
                const QColor c = shown.pixelColor(p);
                QVERIFY2(light(c), qPrintable(describe(p, c)));
                if (qMin(c.red(), qMin(c.green(), c.blue())) < 0xf0)
                    ++notWhite;
            }
            // One line of frame, perhaps a second of its smoothing; a shadow band is wider.
            QVERIFY2(notWhite <= 2, qPrintable(describe(edge.start, shown.pixelColor(edge.start))));
        }

        // The corners: the first pixels the mask lets through along each diagonal are light.
        const struct {
            QPoint corner;
            QPoint step;
        } corners[] = {
            {frame.topLeft(), QPoint(1, 1)},
            {frame.topRight(), QPoint(-1, 1)},
            {frame.bottomLeft(), QPoint(1, -1)},
            {frame.bottomRight(), QPoint(-1, -1)},
        };
        for (const auto &corner : corners) {
            QPoint p = corner.corner;
            int guard = 0;
            while (!mask.contains(p) && guard++ < 20)
                p += corner.step;
            QVERIFY(mask.contains(p));
            for (int i = 0; i < 3; ++i, p += corner.step)
                QVERIFY2(light(shown.pixelColor(p)), qPrintable(describe(p, shown.pixelColor(p))));
        }
        window->hide();
    }

    // With a compositor the dialog keeps its shadow: translucent, and no mask.
    void withCompositorTheShadowStays()
    {
        Compositing::overrideForTests(1);
        std::unique_ptr<QWidget> window = makeDialog(QStringLiteral("backup"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window->mask().isEmpty());
    }

    // What each frameless widget is to the desktop, made without a parent and with a page as its
    // parent: dialogs, pop-ups and windows are windows either way (a dialog is never drawn inside
    // the page), panels are drawn inside their parent. Whether it is modal, kept on top, deleted
    // when it closes, and whether Esc closes it (a panel that serves as a window of its own too
    // may close on Esc as a window only).
    void everyFramelessWidget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("parented");
        QTest::addColumn<int>("type");     // window type with a parent; Qt::Widget: a panel
        QTest::addColumn<int>("modality"); // once shown
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("deletes");
        QTest::addColumn<bool>("escapeCloses");
        QTest::addColumn<bool>("frameless");
        const int dialog = Qt::Dialog;
        const int app = Qt::ApplicationModal;
        const int none = Qt::NonModal;
        const struct {
            const char *name;
            int type;
            int modality;
            bool onTop;
            bool deletes;
            bool escapeCloses;
            bool escapeClosesWindowOnly = false; // alone, Esc closes it; inside a page it stays
            bool frameless = true;
        } rows[] = {
            {"ConfigDialog", dialog, app, true, true, true},
            // Esc answers like its close button: the main window decides.
            {"DataSynchronizationDialog", dialog, app, true, true, false},
            {"DataRecoveryWidget", dialog, app, true, true, true},
            {"FeedbackDialog", dialog, app, true, true, true},
            // Esc asks as its close button does (nothing to ask while no download runs).
            {"SelectSubjectsDialog", dialog, app, false, true, true},
            {"SetExamTime", dialog, app, true, true, true},
            {"NoteDialog", dialog, app, true, true, true},
            {"ChoiceDialog", dialog, app, true, false, true},
            {"MyMessageBox", dialog, app, true, false, true},
            {"AboutApp", dialog, app, true, false, true},
            {"HelpDialog", dialog, app, true, false, true},
            {"QuestionTypeTipDialog", dialog, app, true, true, true},
            {"ExamTipDialog NextSection", dialog, app, false, true, true},
            {"ExamTipDialog Submit", dialog, app, false, true, true},
            {"ExamTipDialog Score", dialog, app, false, true, true},
            {"ExamTipDialog RefusedMove", dialog, app, false, true, true},
            {"MyTxtBook", dialog, app, true, true, true},
            {"ClearQuestionsRecord", dialog, app, true, true, true},
            {"ReturnQuestionsDialog", dialog, app, true, true, true},
            {"QuestionConfig", dialog, none, false, false, true},
            {"CellBk", Qt::Popup, none, false, false, true},
            {"FontBk", Qt::Popup, none, false, false, true},
            {"InterpretationForm", Qt::Window, none, true, false, false},
            {"WelcomeWidget", Qt::Window, none, false, false, false},
            {"FFmpegWidget", Qt::Window, none, false, true, false},
            // Esc closes the player (in full screen it first returns the window to its size).
            {"VideoWidget", Qt::Window, none, false, true, true},
            {"SkinDialog", Qt::Widget, none, true, false, true},
            {"YtRadioExamForm", Qt::Widget, none, true, false, false},
            // As a window of its own (题目详情, 考点阅读) Esc closes it; as a pane of a page it stays.
            {"ViewReport", Qt::Widget, none, false, false, false, true},
            // Esc is its close button's key: with no answers it closes at once.
            {"ComputerExamForm", Qt::Window, none, false, true, true},
            // Keeps the desktop's frame; Esc cancels, as its 取消 does.
            {"RadioExamForm", dialog, none, true, true, true, false, false},
            {"JotpadWindow", Qt::Window, none, false, false, false},
        };
        for (const auto &row : rows) {
            for (bool parented : {false, true}) {
                QTest::addRow("%s, %s", row.name, parented ? "parented" : "alone")
                    << QString::fromLatin1(row.name) << parented << row.type << row.modality << row.onTop << row.deletes
                    << (row.escapeCloses || (row.escapeClosesWindowOnly && !parented)) << row.frameless;
            }
        }
    }

    void everyFramelessWidget()
    {
        QFETCH(QString, name);
        QFETCH(bool, parented);
        QFETCH(int, type);
        QFETCH(int, modality);
        QFETCH(bool, onTop);
        QFETCH(bool, deletes);
        QFETCH(bool, escapeCloses);
        QFETCH(bool, frameless);
        QWidget page;
        page.resize(300, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QPointer<QWidget> widget = makeFrameless(name, parented ? &page : nullptr);
        QVERIFY(widget);
        auto gone = qScopeGuard([&] { delete widget.data(); });
        const Qt::WindowFlags flags = widget->windowFlags();
        QCOMPARE(bool(flags & Qt::FramelessWindowHint), frameless);
        QCOMPARE(bool(flags & Qt::WindowStaysOnTopHint), onTop);
        QCOMPARE(widget->testAttribute(Qt::WA_DeleteOnClose), deletes);
        const bool panel = type == Qt::Widget;
        QCOMPARE(widget->isWindow(), !parented || !panel);
        if (parented)
            QCOMPARE(int(widget->windowType()), type);
        else
            QCOMPARE(int(widget->windowType()), panel ? int(Qt::Window) : type);

        widget->show();
        QVERIFY(widget->isVisible());
        QCOMPARE(int(widget->windowModality()), modality);
        if (widget->isWindow())
            QCOMPARE(widget->windowHandle()->modality(), Qt::WindowModality(modality));

        // Esc as the user presses it: in the active window, where a window's shortcuts take it
        // too. A close button whose key is Esc shows the press before it clicks: the window closes
        // in a later turn of the event loop.
        QWidget *window = widget->window();
        window->activateWindow();
        QVERIFY(TestSupport::waitUntil([window] { return window->isActiveWindow(); }));
        QTest::keyClick(widget.data(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (escapeCloses)
            QVERIFY2(TestSupport::waitUntil([&widget] { return !widget || !widget->isVisible(); }), "still open after Esc");
        else
            QVERIFY2(widget && widget->isVisible(), "closed by Esc");
    }

    // Nothing typed is dropped without the user's say: in every frameless window, text typed
    // into a field and then Esc leaves the window up with the question whether to drop it,
    // except in search fields and the fields below, whose text is not the user's work.
    void typedTextIsNotDroppedOnEsc()
    {
        // window/field: why closing it as it is drops nothing of the user's
        const QHash<QString, QString> notWork{
            {"QuestionConfig/lineEdit", "a setting: closing without 确定 is its cancel"},
            {"SetExamTime/dateEdit", "a setting: closing without 确定 is its cancel"},
            {"MyTxtBook/textEdit", "no page shows the dialog"},
            {"JotpadWindow/spinBox", "the year the calendar shows"},
        };
        QSet<QString> met;
        int asked = 0;
        const auto hideQuestions = [] {
            QStringList shown;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *q = qobject_cast<ChoiceDialog *>(w); q && q->isVisible()) {
                    shown << q->message();
                    q->hide();
                }
            }
            return shown;
        };
        for (const QString &name : framelessMakers().keys()) {
            int count = 0;
            {
                std::unique_ptr<QWidget> counted(makeFrameless(name, nullptr));
                counted->show();
                count = typedFields(counted.get()).size();
            }
            // A window of its own for each field, so that each is typed into alone.
            for (int i = 0; i < count; ++i) {
                QPointer<QWidget> widget = makeFrameless(name, nullptr);
                auto gone = qScopeGuard([&] {
                    hideQuestions();
                    delete widget.data();
                });
                widget->setAttribute(Qt::WA_DeleteOnClose, false);
                widget->show();
                const auto field = typedFields(widget).at(i);
                const QString key = name + QLatin1Char('/') + field.first;
                if (notWork.contains(key)) {
                    met.insert(key);
                    continue;
                }
                if (qobject_cast<SearchLineEdit *>(field.second))
                    continue; // the words of a search
                
                auto *spin = qobject_cast<QAbstractSpinBox *>(field.second);
                QWidget *keys = spin ? spin->findChild<QLineEdit *>() : field.second;
                keys->setFocus();
                QTest::keyClicks(keys, QStringLiteral("12ab"));
                QTest::keyClick(keys, Qt::Key_Escape);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QVERIFY2(widget && widget->isVisible(), qPrintable(key + ": closed with what was typed"));
                const QStringList questions = hideQuestions();
                QVERIFY2(questions.size() == 1 && questions.first().contains(QStringLiteral("关闭后将不再保留")),
                         qPrintable(key + ": no question before closing"));
                ++asked;
            }
        }
        // Every field said to hold no work is still there to be said so of.
        for (auto it = notWork.cbegin(); it != notWork.cend(); ++it)
            QVERIFY2(met.contains(it.key()), qPrintable(it.key() + QStringLiteral(" not found")));
        QVERIFY(asked >= 3); // the feedback's text and number, the note
    }

    // The panels drawn inside the main window: no box around their shadow (the main window gives
    // its own frame, also named "widget", a white background), every button inside the frame,
    // and the title choice's round indicators drawn.
    void panelsInsideTheMainWindow_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("compositor");
        QTest::newRow("skin chooser, compositor") << "skin" << true;
        QTest::newRow("skin chooser, none") << "skin" << false;
        QTest::newRow("title choice, compositor") << "title" << true;
        QTest::newRow("title choice, none") << "title" << false;
        QTest::newRow("circled title choice, none") << "circled" << false;
    }

    void panelsInsideTheMainWindow()
    {
        QFETCH(QString, panel);
        QFETCH(bool, compositor);
        Compositing::overrideForTests(compositor ? 1 : 0);
        QWidget host;
        host.setObjectName(QStringLiteral("host"));
        host.setStyleSheet(QStringLiteral("QWidget{border-image:none;}"
                                          "#widget{border-image:none;background-color: rgb(255, 255, 255);"
                                          "border:1px solid rgba(131,131,131,150);}"
                                          "#host{background-color: rgb(0, 128, 0);}"));
        host.setAttribute(Qt::WA_StyledBackground);
        host.resize(900, 600);
        QWidget *widget = nullptr;
        if (panel == QLatin1String("skin")) {
            widget = new SkinDialog(&host);
        } else {
            auto *form = panel == QLatin1String("title") ? new YtRadioExamForm(&host) : new QtRadioExamForm(&host);
            Theme::current().useColor(kColour);
            widget = form;
        }
        widget->move(200, 150);
        host.show();
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!widget->isWindow());
        QVERIFY(widget->mask().isEmpty());

        const QImage shown = host.grab().toImage();
        shown.save(TestSupport::shotPath(QStringLiteral("panel-%1-%2.png").arg(panel, compositor ? "compositor" : "none")));
        // The panel's outermost pixels are the page under it (with at most a faint shadow).
        const QRect r = widget->geometry();
        for (const QPoint &p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(),
                                QPoint(r.center().x(), r.top()), QPoint(r.left(), r.center().y())}) {
            const QColor c = shown.pixelColor(p);
            QVERIFY2(c.green() > c.red() + 40 && c.green() > c.blue() + 40, qPrintable(describe(p, c)));
        }

        // Every button lies inside the panel's frame, clear of the shadow margin.
        const QRect inside = widget->rect().adjusted(10, 10, -10, -10);
        const auto buttons = widget->findChildren<QAbstractButton *>();
        QVERIFY(!buttons.isEmpty());
        for (QAbstractButton *button : buttons) {
            if (button->isHidden())
                continue;
            const QRect g(button->mapTo(widget, QPoint(0, 0)), button->size());
            QVERIFY2(inside.contains(g), qPrintable(button->objectName()));
        }

        // The round indicators of the title choice are drawn.
        for (QRadioButton *radio : widget->findChildren<QRadioButton *>()) {
            const QImage picture = radio->grab().toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < qMin(18, picture.width()); ++x)
                    colours.insert(picture.pixel(x, y));
            }
            QVERIFY2(colours.size() > 3, qPrintable(radio->objectName()));
        }
    }

    // Where a window opens in the screen's room: at most the room's size (not below its own
    // minimum), centred or where its owner put it, pulled inside where it would stick out.
    void screenRoomPlacement_data()
    {
        QTest::addColumn<int>("placement");
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QRect>("placed"); // size and, for AsPlaced, place before it is shown
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("shown");
        const int centre = ScreenRoom::Centre;
        const int asPlaced = ScreenRoom::AsPlaced;
        QTest::newRow("centred, room to spare") << centre << QRect(0, 0, 1366, 768) << QRect(0, 0, 400, 300) << QSize()
                                                << QRect(483, 234, 400, 300);
        QTest::newRow("centred, too high") << centre << QRect(0, 0, 1078, 600) << QRect(0, 0, 1024, 700) << QSize()
                                           << QRect(27, 0, 1024, 600);
        QTest::newRow("centred below a panel") << centre << QRect(0, 30, 1366, 738) << QRect(0, 0, 1078, 700) << QSize()
                                               << QRect(144, 49, 1078, 700);
        QTest::newRow("centred, minimum above the room") << centre << QRect(0, 0, 1024, 560) << QRect(0, 0, 1078, 700)
                                                         << QSize(1078, 600) << QRect(0, 0, 1078, 600);
        QTest::newRow("as placed, inside") << asPlaced << QRect(0, 0, 1366, 768) << QRect(100, 100, 400, 300) << QSize()
                                           << QRect(100, 100, 400, 300);
        QTest::newRow("as placed, past the lower right") << asPlaced << QRect(0, 0, 1366, 768) << QRect(1200, 700, 400, 300)
                                                         << QSize() << QRect(966, 468, 400, 300);
        QTest::newRow("as placed, past the upper left") << asPlaced << QRect(0, 30, 1366, 738) << QRect(-50, 10, 400, 300)
                                                        << QSize() << QRect(0, 30, 400, 300);
        QTest::newRow("as placed, too high") << asPlaced << QRect(0, 0, 1078, 600) << QRect(10, 10, 500, 700) << QSize()
                                             << QRect(10, 0, 500, 600);
        QTest::newRow("as placed, second screen") << asPlaced << QRect(1366, 0, 1280, 1024) << QRect(1300, 900, 400, 300)
                                                  << QSize() << QRect(1366, 724, 400, 300);
    }
    void screenRoomPlacement()
    {
        QFETCH(int, placement);
        QFETCH(QRect, room);
        QFETCH(QRect, placed);
        QFETCH(QSize, minimum);
        QFETCH(QRect, shown);
        ScreenRoom::overrideForTests(room);
        auto restore = qScopeGuard([] { ScreenRoom::overrideForTests(QRect()); });
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        if (minimum.isValid())
            window.setMinimumSize(minimum);
        window.resize(placed.size());
        window.move(placed.topLeft());
        ScreenRoom::keepInside(&window, ScreenRoom::Placement(placement));
        window.show();
        QCOMPARE(window.geometry(), shown);
        // Shown again after the user moved it: where the user put it (inside the room).
        window.hide();
        window.move(shown.topLeft() + QPoint(5, 0));
        window.show();
        const bool roomToMove = shown.right() + 5 <= room.right();
        QCOMPARE(window.geometry(), shown.translated(roomToMove ? 5 : 0, 0));
        // A widget inside another window is left where its window puts it.
        QWidget host(nullptr, Qt::Window | Qt::FramelessWindowHint);
        host.resize(300, 200);
        QWidget pane(&host);
        pane.setGeometry(-40, -40, 600, 800);
        ScreenRoom::keepInside(&pane, ScreenRoom::Placement(placement));
        host.show();
        QCOMPARE(pane.geometry(), QRect(-40, -40, 600, 800));
    }

    // A window with the window system's frame (the offscreen platform gives every framed window
    // one of 2 pixels on each side, as a window manager would): the room holds the window with
    // its frame, so a window too large for the room is made smaller by the frame too.
    void screenRoomCountsTheFrame_data()
    {
        QTest::addColumn<int>("placement");
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<QRect>("shown"); // the window without its frame
        const int centre = ScreenRoom::Centre;
        const int asPlaced = ScreenRoom::AsPlaced;
        QTest::newRow("centred, too high") << centre << QRect(0, 0, 1078, 600) << QRect(0, 0, 1024, 700)
                                           << QRect(27, 2, 1024, 596);
        QTest::newRow("centred, too wide and too high") << centre << QRect(0, 30, 1024, 560) << QRect(0, 0, 1100, 700)
                                                        << QRect(2, 32, 1020, 556);
        QTest::newRow("as placed, too high") << asPlaced << QRect(0, 0, 1078, 600) << QRect(10, 10, 500, 700)
                                             << QRect(12, 2, 500, 596);
    }
    void screenRoomCountsTheFrame()
    {
        QFETCH(int, placement);
        QFETCH(QRect, room);
        QFETCH(QRect, placed);
        QFETCH(QRect, shown);
        ScreenRoom::overrideForTests(room);
        auto restore = qScopeGuard([] { ScreenRoom::overrideForTests(QRect()); });
        QWidget window(nullptr, Qt::Window);
        window.resize(placed.size());
        window.move(placed.topLeft());
        ScreenRoom::keepInside(&window, ScreenRoom::Placement(placement));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.frameGeometry().size(), window.size() + QSize(4, 4)); // the frame is there
        // The frame may come after the show: the window is placed again once it has it.
        TestSupport::waitUntil([&] { return window.geometry() == shown; });
        QCOMPARE(window.geometry(), shown);
        QVERIFY2(room.contains(window.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(window.frameGeometry().x())
                                                                       .arg(window.frameGeometry().y())
                                                                       .arg(window.frameGeometry().width())
                                                                       .arg(window.frameGeometry().height())));
    }

    // A frameless dialog whose owner places it past the screen's edge is shown inside it.
    void framelessDialogStaysOnTheScreen()
    {
        ScreenRoom::overrideForTests(QRect(0, 0, 1078, 600));
        auto restore = qScopeGuard([] { ScreenRoom::overrideForTests(QRect()); });
        auto *dialog = new QDialog;
        FramelessDialog::setUpModal(dialog, {});
        QPointer<QDialog> guard(dialog);
        dialog->resize(460, 320);
        dialog->move(900, 450);
        dialog->show();
        QCOMPARE(dialog->geometry(), QRect(618, 280, 460, 320));
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    // Every frameless window, by its name in the makers' table, on a desktop with a compositor
    // and without: the rows of the tests that go over each of them.
    static void everyWindowRows()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("compositor");
        QStringList names = framelessMakers().keys();
        names.sort();
        for (const QString &name : qAsConst(names)) {
            for (bool compositor : {true, false})
                QTest::addRow("%s, %s", qPrintable(name), compositor ? "compositor" : "none") << name << compositor;
        }
    }

    // Every frameless window takes its window flags before its form: each widget of it is
    // polished once, by its first polish, before the window's first paint. Flags set after the
    // form make it a new window, and every widget of the form is polished again before its first
    // polish; so does a first style sheet given to the window once it holds widgets. The
    // window's first paint is kept (firstpaint-<name>-<mode>.png among the test's pictures).
    void everyWidgetPolishedOnce_data() { everyWindowRows(); }
    void everyWidgetPolishedOnce()
    {
        QFETCH(QString, name);
        QFETCH(bool, compositor);
        Compositing::overrideForTests(compositor ? 1 : 0);
        PolishCount polishes;
        std::unique_ptr<QWidget> window(makeFrameless(name, nullptr));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        ShellTestTools::FirstPaint first(window.get());
        window->show();
        QVERIFY(TestSupport::waitUntil([&first] { return !first.picture.isNull(); }));
        polishes.stop();
        first.picture.save(TestSupport::shotPath(QStringLiteral("firstpaint-%1-%2.png").arg(name, compositor ? "compositor" : "none")));
        QList<QWidget *> widgets = widgetsOf(window.get());
        widgets.erase(std::remove_if(widgets.begin(), widgets.end(),
                                     [&window](const QWidget *w) { return onAStackedPage(w, window.get()); }),
                      widgets.end());
        QVERIFY(widgets.size() > 1);
        QStringList wrong;
        for (QWidget *widget : qAsConst(widgets)) {
            if (polishes.of(widget) != 1)
                wrong << QStringLiteral("%1 %2 times").arg(describe(widget)).arg(polishes.of(widget));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 widgets: %3")
                                                 .arg(wrong.size()).arg(widgets.size())
                                                 .arg(QStringList(wrong.mid(0, 4)).join(QStringLiteral("; ")))));
    }

    // In every frameless window a sheet set on a container after its children were made (as a
    // page gives its bar the skin's colour once the window is made) is the one the window's
    // first paint shows: every such container whose own pixels the paint shows.
    void sheetSetAfterTheFormInEveryWindow_data() { everyWindowRows(); }
    void sheetSetAfterTheFormInEveryWindow()
    {
        QFETCH(QString, name);
        QFETCH(bool, compositor);
        Compositing::overrideForTests(compositor ? 1 : 0);
        const QColor later(0, 126, 138);
        std::unique_ptr<QWidget> window(makeFrameless(name, nullptr));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        const QList<QWidget *> containers = containersOfWidgets(window.get());
        if (containers.isEmpty())
            QSKIP("no container holds widgets, and the window paints no sheet's background");
        for (QWidget *container : containers) {
            container->setProperty("laterSheet", true);
            container->setStyleSheet(QStringLiteral("*[laterSheet=\"true\"]{border:none;border-image:none;background-color: rgb(%1,%2,%3);}")
                                         .arg(later.red()).arg(later.green()).arg(later.blue()));
        }
        ShellTestTools::FirstPaint first(window.get());
        window->show();
        QVERIFY(TestSupport::waitUntil([&first] { return !first.picture.isNull(); }));
        // Where each container itself is seen (inside the window's mask, where it has one).
        const QRegion mask = window->mask();
        int checked = 0;
        for (QWidget *container : containers) {
            const QPoint corner = container->mapTo(window.get(), QPoint(0, 0));
            int seen = 0;
            int right = 0;
            QString wrong;
            for (const QPoint &p : ownPoints(container)) {
                const QPoint at = corner + p;
                if (!container->visibleRegion().contains(p) || (!mask.isEmpty() && !mask.contains(at)))
                    continue;
                ++seen;
                const QColor colour = first.picture.pixelColor(at);
                if (SeenColours::alike(colour, later))
                    ++right;
                else if (wrong.isEmpty())
                    wrong = describe(at, colour);
            }
            if (seen < 20)
                continue;
            ++checked;
            QVERIFY2(right * 10 >= seen * 9, qPrintable(QStringLiteral("%1: %2 of %3 points, first %4")
                                                            .arg(describe(container)).arg(seen - right).arg(seen).arg(wrong)));
        }
        QVERIFY2(checked > 0, qPrintable(QStringLiteral("none of %1 containers shows 20 points").arg(containers.size())));
    }

    // A window set up as every frameless window is (its flags, then its form) shows the sheets
    // set after the form: a bar's colour set once its buttons are made, one level down or two,
    // or on a button itself.
    void sheetsSetAfterTheFormAreShown_data()
    {
        QTest::addColumn<int>("depth");      // containers from the window to the bar
        QTest::addColumn<bool>("onButton");  // the later sheet is the button's, not the bar's
        QTest::newRow("the bar's sheet, the bar in the window") << 1 << false;
        QTest::newRow("the bar's sheet, the bar two containers down") << 2 << false;
        QTest::newRow("a button's sheet") << 1 << true;
    }
    void sheetsSetAfterTheFormAreShown()
    {
        QFETCH(int, depth);
        QFETCH(bool, onButton);
        const QColor first(250, 250, 250), later(0, 126, 138);
        QWidget window;
        QWidget *bar = nullptr;
        QPushButton *button = nullptr;
        FramelessDialog::setUp(&window, FramelessDialog::Kind::Window, FramelessDialog::Option::MinMaxButtons, [&] {
            // As a form makes it: each widget takes its sheet as it is made, before its children.
            window.setStyleSheet(QStringLiteral("QWidget{border-image:none;}"));
            auto *outer = new QVBoxLayout(&window);
            QWidget *parent = &window;
            for (int level = 0; level < depth; ++level) {
                bar = new QWidget(parent);
                bar->setObjectName(QStringLiteral("bar%1").arg(level));
                bar->setStyleSheet(QStringLiteral("border:0px;"));
                bar->setFixedHeight(80);
                (level == 0 ? outer : static_cast<QVBoxLayout *>(parent->layout()))->addWidget(bar);
                new QVBoxLayout(bar);
                parent = bar;
            }
            bar->setStyleSheet(QStringLiteral("#%1{border:0px;background-color: rgb(%2,%3,%4);}")
                                   .arg(bar->objectName()).arg(first.red()).arg(first.green()).arg(first.blue()));
            button = new QPushButton(QStringLiteral("题库"), bar);
            button->setFixedSize(40, 20);
            bar->layout()->addWidget(button);
        });
        // Set after the form.
        const QString colour = QStringLiteral("background-color: rgb(%1,%2,%3);").arg(later.red()).arg(later.green()).arg(later.blue());
        if (onButton)
            button->setStyleSheet(QStringLiteral("QPushButton{border:none;%1}").arg(colour));
        else
            bar->setStyleSheet(QStringLiteral("#%1{border:0px;%2}").arg(bar->objectName(), colour));
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage seen = window.grab().toImage();
        QWidget *painted = onButton ? static_cast<QWidget *>(button) : bar;
        const QPoint inside = painted->mapTo(&window, onButton ? QPoint(2, 2) : QPoint(painted->width() - 4, 4));
        QVERIFY2(SeenColours::alike(seen.pixelColor(inside), later), qPrintable(seen.pixelColor(inside).name()));
    }

private:
    // The program folder of the test (the current one), where Jotpad keeps its note store.
    ShellFixtures::ProgramFolder m_folder;
};

QTEST_MAIN(tst_FramelessDialogs)
#include "tst_framelessdialogs.moc"
