#pragma once
// The more-functions page (navigation id 7): a grid of function tiles over the edition's contact
// line. Most tiles only tell the main window which command was chosen (commandChosen); the page
// itself shows the exam guide in its own area and starts Jotpad. Whether the bank has an exam
// guide is read by the bank reader: its tile is added when the count arrives.

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include "core/BankReader.h"
#include "core/Kinds.h"
#include "shell/MainCommands.h"
#include "widgets/AddDataItem.h"

class NormalAppForm;

namespace Ui {
class MoreFunctionsPage;
}

class MoreFunctionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit MoreFunctionsPage(QWidget *parent = nullptr);
    ~MoreFunctionsPage() override;


    // The built-in items of the grid for an edition and a count of exam-guide entries, in grid
    // order.
    static QVector<AddDataItem> builtInItems(Edition edition, int examGuideCount);

    // What a tile does, by the kind and number its item holds (AddDataItem::type and id): the
    // one place the page converts them. A press of any other tile is logged.
    enum class Tile {
        Command,   // a command of the main window (MainCommands::ofTile)
        ExamGuide, // the exam guide, shown in the page
        Companion, // a program beside studydesk (Jotpad)
        None,      // nothing the page knows
    };
    static Tile tileOf(int type, int id);
    // The number of the exam guide's tile.
    static constexpr int kExamGuideTile = 2;

signals:
    void commandChosen(MainCommand command);
    // The number of the guide's entries has been read (or its read failed, logged): the tiles
    // are final.
    void guideCountRead();

public slots:
    // A tile's press, as its grid sends it (the numbers it holds, converted at once).
    void receiveCellPress(int type, int id);

private:
    void fill();
    // (Re)builds the grid of built-in tiles for that many guide entries.
    void setTiles(int examGuideCount);
    void showNormalContent();
    void openExamGuide();
    // The exam guide's return: the page's own content again.
    void closeExamGuide();

    Ui::MoreFunctionsPage *ui;
    QVector<AddDataItem> m_items; // the extra items of MoreData.xml (not shown)
    QPointer<QWidget> m_examGuide; // the exam guide of the module library
    QPointer<QWidget> m_guideOpener; // the tile that had the keys when the guide was asked for
    int m_presses = 0;             // tile presses so far: a guide that comes late is shown only for the last
    NormalAppForm *m_grid = nullptr;
    BankRequest<int> m_guideCount;
};
