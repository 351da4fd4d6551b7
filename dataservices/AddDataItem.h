#pragma once
// One function tile of the home screen and the more-functions page (a plain record passed by
// pointer). Once handed to a tile grid, the tile that shows it owns it.

#include <QString>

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
