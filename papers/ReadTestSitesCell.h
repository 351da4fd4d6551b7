#pragma once
// ReadTestSitesCell: one knowledge point as a row of its own: the point's name, the button
// "考点阅读" that opens the point's text in a reading window, and a drop-down list "考点试题" of
// the point's tags (a blank of the same place when the point has none). Choosing a tag asks for
// its questions through sigReadTestSitesCell(0, tag id).

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class ViewReport;

namespace Ui {
class ReadTestSitesCell;
}

class ReadTestSitesCell : public QWidget
{
    Q_OBJECT
public:
    explicit ReadTestSitesCell(QWidget *parent = nullptr);
    ~ReadTestSitesCell() override;

    // Shows the point: its name, and its tags in the drop-down list (tagNames and tIds in the
    // same order). The text is what the reading window shows.
    void setCellData(int id, const QString &name, const QString &text, const QStringList &tagNames,
                     const QList<int> &tIds);

    int pointId() const { return m_id; }
    // The reading window, once the button has opened it.
    ViewReport *readingWindow() const { return m_reading; }

signals:
    void sigReadTestSitesCell(int type, int tid);

public slots:
    void receiveCurrentIndexChanged(int index);

private slots:
    void on_pushButton_readsite_clicked();

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    Ui::ReadTestSitesCell *ui;
    int m_id = 0;
    QString m_text;
    QList<int> m_tIds;
    ViewReport *m_reading = nullptr;
};
