// Stand-in for the outside updater. The client starts it detached with "-AppID <id>
// -AppPath <path> -AppExe <program>"; it checks that it got exactly these three options and
// appends what it received to UpdateClient.log beside itself (one argument per line, then an
// empty line), so the demo and the tests can see the launch. It installs nothing.

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QFile log(QCoreApplication::applicationDirPath() + QStringLiteral("/UpdateClient.log"));
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&log);
        for (const QString& a : args)
            out << a << '\n';
        out << '\n';
    }
    const bool wellFormed = args.size() == 6 && args[0] == QLatin1String("-AppID") &&
                            args[2] == QLatin1String("-AppPath") && args[4] == QLatin1String("-AppExe");
    if (!wellFormed) {
        QTextStream(stderr) << "usage: UpdateClient -AppID <id> -AppPath <path> -AppExe <program>\n";
        return 2;
    }
    QTextStream(stdout) << "UpdateClient: would update " << args[1] << " in " << args[3] << " (" << args[5]
                        << ")\n";
    return 0;
}
