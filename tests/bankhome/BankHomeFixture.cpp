/*
 * Helpers for the bank-home tests. Bank makes a program folder, writes its Config.ini and opens a
 * copy of the template bank in the folder's data directory; the destructor closes it. The free
 * functions insert practised chapters through DataFixture and take screenshots through
 * Practice2Fixture.
 */
#include "BankHomeFixture.h"

#include <QApplication>
#include <QDebug>
#include <QDir>

#include "BankFixture.h"
#include "DataFixture.h"
#include "Practice2Fixture.h"
#include "ShellFixtures.h"
#include "TestSupport.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"

namespace BankHomeFixture {

void initTest()
{
    Practice2Fixture::initTest();
}

Bank::Bank(const QMap<QString, QString> &config)
    : m_program(new ShellFixtures::ProgramFolder)
    , m_bank(new BankFixture::TemplateBank(DataFixture::buildTemplate))
{
    QMap<QString, QString> values = config;
    // Remove/Type is inserted only when absent, so a caller's own value, even an empty one, wins.
    if (!values.contains(ConfigKeys::RemoveType))
        values.insert(ConfigKeys::RemoveType, QStringLiteral("2"));
    m_program->writeConfig(values);
    // A failed copy is only logged; tests check isOpen().
    m_open = m_bank->openCopy(m_program->path(QStringLiteral("data")));
    if (!m_open)
        qWarning() << "bank copy:" << m_bank->error();
}

Bank::~Bank()
{
    // The bank is closed in the body, before the members' destructors run (m_bank first, then
    // m_program).
    m_bank->close();
}

QString Bank::folder() const
{
    return m_program->path();
}

QString Bank::bankPath() const
{
    return m_program->path(QStringLiteral("data/DarezedAD.db"));
}

QString Bank::config(const QString &key) const
{
    return m_program->config(key);
}

// A null value removes its key while an empty non-null one is stored as empty; the result is true
// only if sync() reports no error.
bool Bank::writeConfig(const QMap<QString, QString> &values) const
{
    ConfigIni ini;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.value().isNull())
            ini.remove(it.key());
        else
            ini.setValue(it.key(), it.value());
    }
    ini.sync();
    return ini.status() == QSettings::NoError;
}

int addPractisedChapter(int n, const QDateTime &answered, const QString &questionText)
{
    // For n = 3: chapter 1003 named 练习节3 with ord 103. The same id also serves as the group's and
    // the question's id.
    const int chapter = 1000 + n;
    const QString text = questionText.isEmpty() ? QStringLiteral("第%1题").arg(n) : questionText;
    bool ok = DataFixture::exec(QStringLiteral("insert into tCate (cateId, cateName, faId, ord, choose) values (?, ?, 2, ?, '0')"),
                                {chapter, QStringLiteral("练习节%1").arg(n), 100 + n});
    // Each insert runs only if the earlier ones succeeded; after any failure the rest are skipped
    // and -1 is returned.
    ok = ok && DataFixture::exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) "
                                                "values (?, ?, 1, '', 1)"),
                                 {chapter, chapter});
    ok = ok && DataFixture::exec(QStringLiteral("insert into tQue (queId, cateListId, queText, answer, prompt, ord, IsDel, "
                                                "userStatus, userAnswer, userTime, userNote, userFav) values (?, ?, ?, 'A', "
                                                "'', 1, '0', '2', 'B', ?, '', '0')"),
                                 {chapter, chapter, text, answered.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"))});
    return ok ? chapter : -1;
}

QString screenshot(QWidget *widget, const QString &name)
{
    return Practice2Fixture::screenshot(widget, name);
}

} // namespace BankHomeFixture
