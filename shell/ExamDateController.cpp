/*
 * Reads and stores the exam date through the bank's reader and writer and turns it into countdown
 * text. Both requests are held in members so they live until their callbacks run, with this as
 * their context. Day counts come from PublicData::daysBetween on "yyyy-MM-dd" strings against
 * today's date.
 */
#include "shell/ExamDateController.h"

#include <QStringList>

#include "core/BankReader.h"
#include "core/PublicData.h"
#include "core/BankWriter.h"
#include "shell/Logging.h"
#include "widgets/FailureWords.h"

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Days from today to a date "yyyy-MM-dd".
int daysAhead(const QString &date)
{
    return PublicData::daysBetween(date, QDate::currentDate().toString(kDateFormat));
}
} // namespace

ExamDateController::ExamDateController(QObject *parent)
    : QObject(parent)
{
}

ExamDateController::~ExamDateController() = default;

QString ExamDateController::countdownText(int days)
{
    return QStringLiteral("距离考试还有%1天").arg(days);
}

void ExamDateController::read()
{
    m_read = BankReader::instance().examDate();
    m_read
        .then(this,
              [this](std::optional<QString> stored) {
                  if (!stored)
                      return;
                  // The stored text is split on dashes; a missing or non-numeric part becomes 0,
                  // which gives an invalid QDate that is still emitted.
                  const QStringList parts = stored->split(QLatin1Char('-'));
                  emit dateRead(QDate(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt()));
                  const int days = daysAhead(*stored);
                  // The countdown is left unchanged for a stored date that is today or past (days
                  // below 1).
                  if (days >= 1)
                      emit countdownChanged(countdownText(days));
              })
        .orElse(this, [](const BankError &error) { qCWarning(lcShell) << "exam date not read:" << error.text; });
}

void ExamDateController::choose(const QDate &date)
{
    const QString chosen = date.toString(kDateFormat);
    const int days = daysAhead(chosen);
    // Example: choosing tomorrow gives days 1 and is stored; choosing today gives 0 and is
    // refused.
    if (days < 1) {
        emit refused(QStringLiteral("考试时间已过期，请重新设置。"));
        return;
    }
    // Stored by the bank's writer; the countdown shows once it is in the bank.
    m_save = BankWriter::instance().saveExamDate(date);
    m_save.then(this, [this, days](const Written &) { emit countdownChanged(countdownText(days)); })
        .orElse(this, [this](const BankError &error) {
            const QString words = FailureWords::forBox(nullptr, FailureWords::Step::SaveExamDate, error);
            // An empty text from FailureWords sends no refusal.
            if (!words.isEmpty())
                emit refused(words);
        });
}
