// Stand-in for the insurance security control's installers (the full one and the upgrade are
// this same program under two names). It installs nothing: it appends one line to
// "<its file name>.log" beside itself, its arguments separated by tabs (an empty line when it
// got none), and exits with the code in "<its file name>.exitcode" beside itself (0 when that
// file is missing or holds no number), so that a test can make an installer fail.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString dir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QFile log(dir + self + QStringLiteral(".log"));
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&log);
        out << app.arguments().mid(1).join(QLatin1Char('\t')) << '\n';
    }
    int code = 0;
    QFile exitCode(dir + self + QStringLiteral(".exitcode"));
    if (exitCode.open(QIODevice::ReadOnly | QIODevice::Text))
        code = QString::fromUtf8(exitCode.readAll()).trimmed().toInt();
    QTextStream(stdout) << self << ": would install the insurance security control\n";
    return code;
}
