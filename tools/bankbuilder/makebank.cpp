// makebank: writes an encrypted question bank.
//   makebank --description <file.bank> --out <folder> [--key <key>]
//   makebank --synthetic <questions> --out <folder> [--key <key>]
// Without --key the bank key of Config.ini (or its built-in default) is used.

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include "BankBuilder.h"
#include "core/SqliteClass.h"

// Only a QGuiApplication is made here, not a core one. Unless the caller already chose a Qt
// platform, the offscreen one is set so that the tool can start where no display is available.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption description(QStringLiteral("description"), QStringLiteral("Description file."), QStringLiteral("file"));
    QCommandLineOption synthetic(QStringLiteral("synthetic"), QStringLiteral("Generated bank of this many questions."), QStringLiteral("count"));
    QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder of the bank."), QStringLiteral("folder"));
    QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Bank key."), QStringLiteral("key"));
    parser.addOptions({description, synthetic, out, key});
    parser.process(app);

    QTextStream err(stderr);
    // Exactly one of --description and --synthetic must be given, always together with --out. Any
    // other mix prints the help and exits with 2, while a failed build exits with 1.
    if (!parser.isSet(out) || parser.isSet(description) == parser.isSet(synthetic)) {
        err << parser.helpText();
        return 2;
    }
    // A --key given on the command line wins over the key that SqliteClass supplies.
    const QString bankKey = parser.isSet(key) ? parser.value(key) : SqliteClass::bankKey();
    QString error;
    bool ok;
    if (parser.isSet(description)) {
        ok = BankBuilder::buildFromDescription(parser.value(description), parser.value(out), bankKey, &error);
    } else {
        BankBuilder::SyntheticSize size;
        const int questions = parser.value(synthetic).toInt();
        // The other sizes scale with the question count, and images stay at the default. For
        // example, 100000 gives f = 2: 400000 options, 1200 chapters and 40000 journal rows. A
        // count of 1000 gives f = 0.02: 4000 options, 12 chapters and 400 rows. A count of 0, a
        // text that is not a number (toInt gives 0) or the default count keeps every default.
        if (questions > 0 && questions != size.questions) {
            const double f = double(questions) / size.questions;
            size.questions = questions;
            size.options = int(size.options * f);
            size.chapters = qMax(3, int(size.chapters * f));
            size.journalRows = int(size.journalRows * f);
        }
        ok = BankBuilder::buildSynthetic(size, parser.value(out), bankKey, &error);
    }
    if (!ok) {
        err << "makebank: " << error << "\n";
        return 1;
    }
    return 0;
}
