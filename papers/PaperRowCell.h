#pragma once
// PaperRowCell: one row of a paper list (the paper's name and its start button). The start button
// and a double-click on the row ask the page to open the paper.

#include <QString>
#include <QWidget>

namespace Ui {
class PaperRowCell;
}

class PaperRowCell : public QWidget
{
    Q_OBJECT
public:
    explicit PaperRowCell(QWidget *parent = nullptr);
    ~PaperRowCell() override;

    void setCellData(int id, int cateId, const QString &name);
    void setHover(bool hover);
    void toggleSelected() { m_selected = !m_selected; }
    static QString buttonStyle(const QString &colour);

    int rowIndex() const { return m_id; }
    int paperId() const { return m_cateId; }
    QString paperName() const;
    bool isHovered() const { return m_hover; }
    QString bodyStyle() const;

signals:
    void sendPaperRowCell(int id, int cateId);

public slots:
    void on_pushButton_startquestion_clicked();

protected:
    // The circled-paper row sends its own signal.
    virtual void requestOpen();
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    Ui::PaperRowCell *ui;
    int m_id = 0;
    int m_cateId = 0;
    bool m_selected = false;
    bool m_hover = false;
};
