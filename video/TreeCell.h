#pragma once
// One file row of the local video library panel: the file's name (elided to 200 pixels), a
// red "无效的文件" when the file was missing, and a delete button under the pointer.

#include <QFileInfo>
#include <QWidget>

namespace Ui {
class TreeCell;
}
class QTreeWidgetItem;

class TreeCell : public QWidget
{
    Q_OBJECT
public:
    explicit TreeCell(QWidget *parent = nullptr);
    ~TreeCell() override;

    void setFileInfo(const QFileInfo &info, int index, QTreeWidgetItem *item);
    QFileInfo getFileInfo() const { return m_info; }
    int index() const { return m_index; }
    QTreeWidgetItem *item() const { return m_item; }
    bool isValidFile() const { return m_valid; }
    bool isPlaying() const { return m_playing; }
    void setIsPlaying(bool playing) { m_playing = playing; }
    void setEnterStyle();
    void setLeaveStyle();
    QString shownText() const;
    bool isMarkedInvalid() const;

signals:
    void sendDeleteCell(QTreeWidgetItem *item);

private slots:
    void on_pushButton_delete_clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Ui::TreeCell *ui;
    QFileInfo m_info;
    int m_index = 0;
    QTreeWidgetItem *m_item = nullptr;
    bool m_valid = false;
    bool m_playing = false;
};
