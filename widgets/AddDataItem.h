#pragma once
// One function tile of the home screen and the more-functions page (a plain record passed by
// value). The tile that shows it keeps a copy.

#include <QString>
#include <QtGlobal>

class AddDataItem
{
public:
    AddDataItem() = default;

    bool isUrl = false;
    int id = 0;
    int type = 0; // 0 a function of the page or the main window, 1 a program to start
    QString urlPath;
    QString iconPath;
    QString name;
    QString loadPath;
};
Q_DECLARE_TYPEINFO(AddDataItem, Q_MOVABLE_TYPE);
