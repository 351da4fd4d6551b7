/*
 * A row variant that sends its open request through sendQuanTiCell.
 */
#include "papers/QuanTiCell.h"

QuanTiCell::QuanTiCell(QWidget *parent)
    : YaTiCell(parent)
{
    setObjectName(QStringLiteral("QuanTiCell"));
}

void QuanTiCell::requestOpen()
{
    emit sendQuanTiCell(rowIndex(), paperId());
}
