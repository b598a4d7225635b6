// Stand-in for the counter voice terminal's library. There is no terminal: dsbdll appends each
// command, decoded from code page 936, to "TdBjq_server.log" beside the library, one command a
// line; revaluation answers from the scripted list "TdBjq_server.evaluations" beside it.
//
// Evaluation script: integers separated by blanks or line breaks. Every revaluation call takes
// the first one off the file and answers it; an empty or missing file answers 0 (no evaluation
// yet), and a word that is not a number counts as 0. A test or a demo writes the file while the
// client runs, e.g. "0 0 3" for an evaluation of 3 at the third poll.

#include "platform/rtl/Cp936.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <dlfcn.h>

namespace {

QString OwnFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QLatin1Char('/');
}

void Log(const QString& ALine)
{
    QFile log(OwnFolder() + QStringLiteral("TdBjq_server.log"));
    if (log.open(QIODevice::Append | QIODevice::Text))
        QTextStream(&log) << ALine << '\n';
}

// The next scripted evaluation, taken off the file.
int NextEvaluation()
{
    const QString path = OwnFolder() + QStringLiteral("TdBjq_server.evaluations");
    QFile script(path);
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    QStringList words = QString::fromUtf8(script.readAll()).split(blank, Qt::SkipEmptyParts);
    script.close();
    if (words.isEmpty())
        return 0;
    const int value = words.takeFirst().toInt();
    QSaveFile rest(path);
    if (rest.open(QIODevice::WriteOnly | QIODevice::Text)) {
        rest.write(words.join(QLatin1Char(' ')).toUtf8());
        rest.commit();
    }
    return value;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int dsbdll(int, const char* ACommand)
{
    Log(ACommand ? rtl::FromGBK(QByteArray(ACommand)) : QString());
    return 0;
}

__attribute__((visibility("default"))) int revaluation(int)
{
    return NextEvaluation();
}

} // extern "C"
