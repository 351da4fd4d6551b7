// A floor with what studydesk cannot leave out before its first paint: the plain window of the
// main window's size (PlainWindow.h, as startup_minimal) that first opens the configured bank of
// its program folder through the data layer, as studydesk's start does (its key derived on the
// bank's own thread while the window is made, its first page read and the key proven), and is
// painted only once the bank is open: studydesk decides between its window and the subject
// catalogue by that open. It loads the data layer's libraries (SQLCipher, libcrypto, QtSql) and
// nothing of the program's windows, pictures or style sheets. Run in a program folder with a bank
// (run.py).
#include <cstdio>

#include "PlainWindow.h"
#include "StartupProbe.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"

int main(int argc, char *argv[])
{
    PlainWindow::skipGlIntegration();
    QApplication app(argc, argv);
    StartupProbe::install();
    QString folder = ConfigIni().value(ConfigKeys::DBPath).toString();
    if (folder.isEmpty())
        folder = QStringLiteral("./data");
    SqliteClass *bank = SqliteClass::getSqliteClass();
    bank->prepareOpen(folder, SqliteClass::bankKey());
    QWidget window;
    PlainWindow::fill(window);
    const SqliteClass::OpenResult opened =
        bank->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
    if (!opened) {
        std::fprintf(stderr, "the bank of %s did not open: %s\n", qPrintable(folder), qPrintable(opened.error));
        return 1;
    }
    window.show();
    const int code = app.exec();
    bank->closeDatabase();
    return code;
}
