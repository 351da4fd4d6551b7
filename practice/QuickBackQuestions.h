#pragma once
// Page 9 of the question-bank module, quick recitation (快速背题): the chapter tree on the left
// and, for the chapter clicked there, its sections on the right, each with a button "背题入口".
// The button, or a double click on the row, opens the section in the report window, which
// lists its questions with their answers for reading. One report window serves every section.

#include <QColor>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include "core/BankReader.h"
#include "core/Records.h"

class ButtonCellDelegate;
class NavDelegate;
class NavModel;
class QStandardItemModel;
class ViewReport;

namespace Ui {
class QuickBackQuestions;
}

class QuickBackQuestions : public QWidget
{
    Q_OBJECT
public:
    explicit QuickBackQuestions(QWidget *parent = nullptr);
    ~QuickBackQuestions() override;

    // Every showing of the page: 1 when this call built the chapter tree (and listed the
    // first chapter's sections), 0 when the tree existed already.
    int initData();

    NavModel *navModel() const { return m_navModel; }
    QStandardItemModel *sectionModel() const { return m_sectionModel; }
    ButtonCellDelegate *buttonDelegate() const { return m_buttonDelegate; }
    NavDelegate *navDelegate() const { return m_navDelegate; }
    ViewReport *report() const { return m_report; }
    QVector<ChapterEntry> sections() const { return m_sections; }
    // The tree or a chapter's sections are being read (readEnded follows when neither is).
    bool isLoading() const;

signals:
    // The sections of the chapter chosen last are shown.
    void sectionsShown();
    // They could not be read: the table stays empty; logged and told (sectionsNotReadText).
    void sectionsNotRead(const BankError &error);
    // A read ended and no other runs.
    void readEnded();

public slots:
    void receiveViewClicked(QModelIndex index);
    // Lists the sections of a chapter when they are read.
    void indexTreeWidget(int id, QString name);
    void receiveOpen(QModelIndex index);
    void on_tableView_doubleClicked(QModelIndex index);

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void clearSections();

    Ui::QuickBackQuestions *ui;
    ViewReport *m_report = nullptr;
    QString m_hoverColorText;
    NavModel *m_navModel = nullptr;
    NavDelegate *m_navDelegate = nullptr;
    QStandardItemModel *m_sectionModel = nullptr;
    ButtonCellDelegate *m_buttonDelegate = nullptr;
    QVector<ChapterEntry> m_sections;
    BankRequest<QVector<ChapterEntry>> m_sectionRead;
    QColor m_skin;
    QColor m_hover;
};
