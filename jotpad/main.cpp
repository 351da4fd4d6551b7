#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel w(QStringLiteral("Jotpad"));
    w.resize(400, 300);
    w.show();
    return app.exec();
}
