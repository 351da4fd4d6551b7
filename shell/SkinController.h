#pragma once
// The skin of studydesk without a widget: the one stored in Config.ini at start, and a skin
// the user chooses (SkinDialog). The main window owns one; the pages follow the theme it sets
// (widgets/Theme); a test drives it alone.
//
//   load()     "QuestionCell/SkinImage" → the skin of the theme's table (a name the table does
//              not know, or none, is its first skin) with its main and light colour; the theme
//              uses it. Nothing is written.
//   choose(s)  "QuestionCell/SkinColor" and "QuestionCell/SkinImage" are written when they
//              change (each write replaces Config.ini and syncs it: a failed write is told by
//              Config.ini's own handler); then the theme uses it and skinChanged(s).
// The theme is the skin's one home: nothing else keeps it.

#include <QObject>
#include <QString>

#include "widgets/Theme.h"

class SkinController : public QObject
{
    Q_OBJECT
public:
    explicit SkinController(QObject *parent = nullptr);

    const Skin &load();
    void choose(const Skin &skin);
    const Skin &skin() const { return m_skin; }

signals:
    void skinChanged(const Skin &skin);

private:
    Skin m_skin;
};
