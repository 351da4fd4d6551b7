#pragma once
// The subject catalogue: the subjects the edition offers (from the API host), as a tree of
// categories, regions and subjects, each row downloadable, installed or current; switching to
// an installed subject, downloading and installing a new one, deleting one, and finding one by
// name. Load::Package is the direct download of one package into "data" (start-up without a bank).
// Load::Pick shows the catalogue for a choice of subject only (the repair of a bank that does
// not say which subject it holds): each row offers "选择", and the one chosen is announced with
// subjectPicked before the dialog closes; nothing is downloaded, installed or deleted.
// A subject counts as installed by the bank it holds (its subject code), wherever it lies under
// "data", not only in the catalogue's own folder "data/installnew_<code>".
//
// A package is downloaded into the package folder "IniFilePath" and installed off the GUI
// thread by PackageInstaller; only a complete install writes "Data/DBPath" and emits
// sendCurrentDBPath. A failed download or install is told to the user and the row can be
// tried again. A catalogue that cannot be loaded (no connection, no answer in time, a server
// fault, a reply that is no catalogue) is told in place of the tree, with a retry button.

#include <QDialog>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QNetworkReply>
#include <QPointer>
#include <QString>

#include <QStringList>

#include "core/BackgroundJob.h"

class ChoiceDialog;
class WebDownload;
class MyMessageBox;
class PackageInstaller;
class QLabel;
class QPushButton;
class SelectSubjectCell;
class QTreeWidgetItem;

namespace Ui {
class SelectSubjectsDialog;
}

class SelectSubjectsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SelectSubjectsDialog(QWidget *parent = nullptr);
    ~SelectSubjectsDialog() override;

    // What the dialog loads: the subject catalogue (url unused), the package at url straight
    // into the data folder (the installation's own package), or the catalogue to pick a subject
    // from (url unused).
    enum class Load { Catalogue, Package, Pick };
    void startLoad(QString url, Load load);

    // State, for the tests and the host.
    QList<SelectSubjectCell *> treeRows() const { return m_rows; }
    QList<SelectSubjectCell *> searchRows() const { return m_searchRows; }
    bool isDownloading() const { return m_downloading; }
    Load loadMode() const { return m_loadMode; }
    QString loadUrl() const { return m_loadUrl; }
    // The last message shown to the user (empty when none yet).
    QString lastMessage() const { return m_lastMessage; }
    // What a search says while the catalogue is still loading, and after it could not be loaded.
    static QString searchWhileLoadingText();
    static QString searchWithoutCatalogueText();

signals:
    void sendCurrentDBPath(QString path);
    // Load::Pick: the subject chosen, by its package's address (the catalogue's "downlink" as it
    // is requested) and its name; the dialog closes after it.
    void subjectPicked(const QString &packageUrl, const QString &name);

public slots:
    void on_pushButton_searchsubject_clicked();

private slots:
    void httpJsonFinished(const QByteArray &body);
    void receiveerror(QNetworkReply::NetworkError error);
    void on_treeWidget_clicked(const QModelIndex &index);
    void receiveLocalSubject(int cellid, int LocalStatus, QString str);
    void on_pushButton_exit_clicked();
    void receiveChoiceDialogExitOk();
    void downloadFile(QString urlpath, int type);
    void httpFinished(const QString &path);
    void updateDataReadProgress(qint64 current, qint64 total);
    void receiveDeleteSubject(QString datapaht);
    void receiveInstalled(bool ok, QString message, QString detail);
    // Asks for the catalogue again after it could not be loaded.
    void retryCatalogue();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Keeps the search box's popup under the search box while the window moves.
    void moveEvent(QMoveEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    enum class Pending { None, Catalogue, Package };

    void requestCatalogue();
    // The catalogue could not be loaded: the panel says why and offers to try again.
    void catalogueFailed(const QString &message);
    void loadCatalogue(const QByteArray &body);
    SelectSubjectCell *newRow();
    // Finds the banks under "data" by their subject code (off the GUI thread), then shows the
    // rows whose subject lies outside the catalogue's own folder as installed there.
    void findInstalledSubjects();
    void applyInstalledSubjects();
    // The state of a subject folder: 0 not installed, 1 installed, 2 the configured one.
    static int stateOf(const QString &folder);
    // Gives the rows of a subject folder their state on disk again (after a delete or a
    // failed download).
    void refreshRows(int cellid);
    void markDownloading(int cellid);
    void downloadFailed(const QString &message);
    void showMessage(const QString &message);

    Ui::SelectSubjectsDialog *ui;
    QString m_skinColor;
    QWidget *m_loadFailed = nullptr;
    QLabel *m_loadFailedText = nullptr;
    QPushButton *m_retry = nullptr;
    WebDownload *m_net = nullptr;
    Pending m_pending = Pending::None;
    QList<SelectSubjectCell *> m_rows;
    QList<SelectSubjectCell *> m_searchRows;
    ChoiceDialog *m_exitConfirm = nullptr;
    QPointer<MyMessageBox> m_messageBox;
    QString m_lastMessage;
    Load m_loadMode = Load::Catalogue;
    QString m_loadUrl;
    bool m_downloading = false;
    bool m_networkError = false;

    // The download in progress.
    QString m_packageUrl;
    int m_kind = 0;
    QString m_packageName;
    QString m_packageFolder;
    int m_downloadCellId = -1;
    PackageInstaller *m_installer = nullptr;

    BackgroundJob *m_jobs = new BackgroundJob(this); // the scan of the installed subjects
    QMap<QString, QString> m_installedByCode; // subject code → folder under "data"
};
