// Stand-in for the prescription-review companion program. The client starts it detached with
// the review service's address, the hospital code, the sub-code, the user's ID and name and two
// zeros. It appends its process ID and what it received to KNRTClientFrame.log beside itself
// (one argument a line, then an empty line) and runs until it is ended.

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile log(QCoreApplication::applicationDirPath() + QStringLiteral("/KNRTClientFrame.log"));
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&log);
        out << "pid " << QCoreApplication::applicationPid() << '\n';
        for (const QString& a : app.arguments().mid(1))
            out << a << '\n';
        out << '\n';
    }
    return app.exec();
}
