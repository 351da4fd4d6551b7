#pragma once
// The skin of studydesk without a widget: the one stored in Config.ini at start, and a skin
// the user chooses (SkinDialog). The main window owns one, paints what skinChanged tells and
// hands the colour to its pages; a test drives it alone.
//
//   load()     "QuestionCell/SkinImage" → the skin (a name the skin table does not know, or
//              none, is its first skin) with its main and light colour; PublicData's skinName,
//              mainColor and lightColor take it. Nothing is written, nothing is told.
//   choose(s)  PublicData's skinColor and lightColor take it; "QuestionCell/SkinColor" and
//              "QuestionCell/SkinImage" are written when they change (each write replaces
//              Config.ini and syncs it: a failed write is told by Config.ini's own handler);
//              then skinChanged(s).

#include <QObject>
#include <QString>

struct Skin {
    QString name;  // the skin table's name ("blue", "pink", "skin_6" …)
    QString color; // main colour "r,g,b,a"
    QString light; // light colour "r,g,b,a"
};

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
