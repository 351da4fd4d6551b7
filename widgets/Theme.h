#pragma once
// The skin every page is painted in: its name in the skin table, its main colour and its light
// colour (colour texts "r,g,b,a"). The theme is the one home of the skin: there is one theme; a
// page reads it where it paints or sets its style sheets and follows it (follow), so a page made
// after a change of skin is made in the new skin, and a page that exists takes a new skin,
// without anybody handing it a colour. The shell's SkinController says which skin is used (the
// stored one at start, a chosen one); until then the theme is the skin table's first skin. The
// skin table (the skins the user can choose, by the names Config.ini stores) is here too. GUI
// thread only (the table: any thread).

#include <QColor>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

struct Skin {
    QString name;  // the skin table's name ("blue", "pink", "skin_6" …)
    QString color; // main colour "r,g,b,a"
    QString light; // light colour "r,g,b,a"
};

class Theme : public QObject
{
    Q_OBJECT
public:
    static Theme &current();

    const Skin &skin() const { return m_skin; }
    const QString &name() const { return m_skin.name; }
    const QString &color() const { return m_skin.color; }
    const QString &light() const { return m_skin.light; }
    QColor mainColor() const;
    QColor lightColor() const;

    // Uses the skin; changed() follows when a colour or the name differs from the current one.
    void use(const Skin &skin);
    // Uses a main colour alone (name and light colour kept), as a page's own colour.
    void useColor(const QString &color);

    // Calls apply now and after each change of skin, for as long as context lives.
    static void follow(QObject *context, const std::function<void()> &apply);

    // The skin table: blue, green, pink, back, skin_5 … skin_8.
    static const QVector<Skin> &skins();
    // The skin of the table with the name; none for a name the table does not know.
    static std::optional<Skin> skinNamed(const QString &name);
    // The skin the program uses for a stored name: the named one when the table knows it, else
    // the table's first ("blue").
    static Skin knownSkin(const QString &name);

signals:
    void changed();

private:
    Theme();
    Skin m_skin;
};
