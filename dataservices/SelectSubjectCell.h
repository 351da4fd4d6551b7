#pragma once
// One subject row of the subject catalogue: its name and an action button whose meaning follows
// the row's state (0 downloadable "下载", 1 installed "学习" with a delete button, 2 the current
// subject "当前科目", 3 a subject to pick "选择", where the catalogue is opened for a choice of
// subject only). Deleting asks for a confirmation first.

#include <QString>
#include <QWidget>

class ChoiceDialog;
class QLabel;
class QPushButton;

class SelectSubjectCell : public QWidget
{
    Q_OBJECT
public:
    explicit SelectSubjectCell(QWidget *parent = nullptr);
    ~SelectSubjectCell() override;

    void setCellData(int cellid, QString localPath, QString name, QString downlink, int LocalStatus);
    void setLabelText(QString text);
    void setButtonText(QString text);
    void showDownloadState();

    int cellId() const { return m_cellid; }
    int localStatus() const { return m_localStatus; }
    QString localPath() const { return m_localPath; }
    QString subjectName() const { return m_name; }
    QString downlink() const { return m_downlink; }
    QString regionName() const { return m_regionName; }
    QString categoryName() const { return m_categoryName; }
    void setRegionName(const QString &name) { m_regionName = name; }
    void setCategoryName(const QString &name) { m_categoryName = name; }
    // The delete confirmation, once it was asked for (for the tests).
    ChoiceDialog *deleteConfirmation() const { return m_confirm; }

signals:
    void sendLocalSubject(int cellid, int LocalStatus, QString str);
    void sendDeleteSubject(QString path);

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_deletesubject_clicked();
    void receiveChoiceDialogDeleteSubjectOk();

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    QString buttonStyle() const;

    QLabel *label_text = nullptr;
    QPushButton *pushButton_save = nullptr;
    QPushButton *pushButton_deletesubject = nullptr;
    QString m_localPath;
    QString m_name;
    QString m_downlink;
    int m_localStatus = 0;
    QString m_regionName;
    QString m_categoryName;
    ChoiceDialog *m_confirm = nullptr;
    QString m_skinColor;
    int m_cellid = 0;
};
