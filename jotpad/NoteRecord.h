#pragma once
#include <QString>

namespace jotpad {

// One note: the nine texts of a ConfigTable row of NoteBook.db, in column order.
struct NoteRecord
{
    QString key;  // day "yyyyMMdd" + time of first opening "hhmmsszzz"; "0" for a placeholder
    QString v1;   // time stamp "yyyy-MM-dd hh:mm:ss:zzz"
    QString v2;   // record type, "006" for a note
    QString v3;   // the note's HTML
    QString v4;   // category index
    QString v5;   // order number (decimal text)
    QString v6;   // level index
    QString v7;   // completion index
    QString v8;   // always "0"
};

} // namespace jotpad
