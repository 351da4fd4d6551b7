#pragma once
// What the list, search and review tests share: the cell fixture's small bank, built once per
// test program and opened as a fresh copy for every test.

#include <QTemporaryDir>

#include "CellFixture.h"
#include "Practice2Fixture.h"

namespace ListsFixture {

class Banks
{
public:
    // Widget-test set-up and the template bank.
    bool build()
    {
        Practice2Fixture::initTest();
        return m_dir.isValid() && CellFixture::buildTemplate(m_dir.filePath(QStringLiteral("template")));
    }
    // A fresh copy of the template, opened through SqliteClass.
    bool openFresh()
    {
        return CellFixture::openCopy(m_dir.filePath(QStringLiteral("template")),
                                     m_dir.filePath(QStringLiteral("bank%1").arg(++m_copy)));
    }

private:
    QTemporaryDir m_dir;
    int m_copy = 0;
};

} // namespace ListsFixture
