/*
 * Prepares the process before QApplication exists, then the application with its translator. It
 * then passes a single-instance guard, named "studydesk" and keyed to the program's folder, to
 * ProgramStart::run, whose result is the exit code.
 */
#include <QApplication>
#include <QTranslator>

#include "platform/SingleInstance.h"
#include "shell/ProgramStart.h"
#include "shell/StudyApplication.h"

int main(int argc, char *argv[])
{
    StudyApplication::prepareProcess();
    QApplication app(argc, argv);
    QTranslator translator;
    StudyApplication::prepareApplication(translator);
    SingleInstance instance(QStringLiteral("studydesk"), QCoreApplication::applicationDirPath());
    return ProgramStart::run(instance);
}
