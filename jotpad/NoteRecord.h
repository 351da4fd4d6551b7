#pragma once
#include <QDataStream>
#include <QMetaType>
#include <QString>
#include <QTypeInfo>

namespace jotpad {

// One note: the nine texts of a ConfigTable row of NoteBook.db, in column order. A value: the
// store hands out QVector<NoteRecord>, and each row of the note list holds a copy of its note.
struct NoteRecord
{
    QString key;  // day "yyyyMMdd" + a number the store gives (older notes: the time of first opening,
                  // "hhmmsszzz"); "0" for a placeholder
    QString v1;   // time stamp "yyyy-MM-dd hh:mm:ss:zzz"
    QString v2;   // record type, "006" for a note
    QString v3;   // the note's HTML
    QString v4;   // category index
    QString v5;   // order number (decimal text)
    QString v6;   // level index
    QString v7;   // completion index
    QString v8;   // always "0"
};

// A row of the note list carries its note in a drag (the model writes its items' values).
inline QDataStream &operator<<(QDataStream &out, const NoteRecord &note)
{
    return out << note.key << note.v1 << note.v2 << note.v3 << note.v4 << note.v5 << note.v6 << note.v7 << note.v8;
}

inline QDataStream &operator>>(QDataStream &in, NoteRecord &note)
{
    return in >> note.key >> note.v1 >> note.v2 >> note.v3 >> note.v4 >> note.v5 >> note.v6 >> note.v7 >> note.v8;
}

} // namespace jotpad

// Nine texts, moved as they lie: a list of 100,000 notes grows, shrinks and takes a row in by
// moving memory, never by copying each note.
Q_DECLARE_TYPEINFO(jotpad::NoteRecord, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(jotpad::NoteRecord)
