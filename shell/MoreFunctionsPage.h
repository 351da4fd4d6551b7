#pragma once
// The more-functions page (navigation id 7): a grid of function tiles over the edition's contact
// line. Most tiles only tell the main window which function was chosen (sendCellPress); the page
// itself shows the exam guide in its own area and starts Jotpad.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/Kinds.h"

class AddDataItem;
class ExamOutlineWidget;
class ReadAndWriteAddDataXML;

namespace Ui {
class MoreFunctionsPage;
}

class MoreFunctionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit MoreFunctionsPage(QWidget *parent = nullptr);
    ~MoreFunctionsPage() override;

    void setSkinColor(QString colour);
    QString skinColor() const { return m_colour; }

    // The built-in items of the grid for an edition and a count of exam-guide entries, in grid
    // order (the caller owns them).
    static QList<AddDataItem *> builtInItems(Edition edition, int examGuideCount);

signals:
    void sendCellPress(int id);

public slots:
    void receiveCellPress(int type, int id);

private:
    void fill();
    void showNormalContent();

    Ui::MoreFunctionsPage *ui;
    QList<AddDataItem *> m_items; // the extra items of MoreData.xml (not shown)
    ReadAndWriteAddDataXML *m_reader = nullptr;
    QPointer<ExamOutlineWidget> m_examGuide;
    QString m_colour;
};
