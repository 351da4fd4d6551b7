/*
 * A paper row that sends its open request through its own signal, sendCircledPaperRowCell.
 */
#include "papers/CircledPaperRowCell.h"

CircledPaperRowCell::CircledPaperRowCell(QWidget *parent)
    : PaperRowCell(parent)
{
    setObjectName(QStringLiteral("CircledPaperRowCell"));
}

void CircledPaperRowCell::requestOpen()
{
    // Sends the row index and paper id in the order setCellData stored them.
    emit sendCircledPaperRowCell(rowIndex(), paperId());
}
