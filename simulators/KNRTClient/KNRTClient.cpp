// Stand-in for the outside prescription-review library. It shows no window and reaches no
// review service: CommitBasicRX answers from the rule file "KNRTClient.rules" beside the
// library, ShowWarnWindow2 gives the verdict that answer carries. Every call is appended to
// "KNRTClient.log" beside the library, its texts decoded from code page 936, one call a line.
//
// Rule file: one rule a line, "DENIED <RXCode>" or "DENIED *" (every prescription); "#" starts
// a comment. Without a rule that matches, the verdict is "PASSED". The file is read at every
// call, so a test or a demo can change it while the client runs.
//
// Returned texts are code page 936, zero-terminated, owned by the library and valid until the
// calling thread's next call of the same export.

#include "platform/rtl/Cp936.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

QString Text(const char* AText)
{
    return AText ? rtl::FromGBK(QByteArray(AText)) : QString();
}

void Log(const QString& ALine)
{
    QFile log(OwnFolder() + QStringLiteral("KNRTClient.log"));
    if (log.open(QIODevice::Append | QIODevice::Text))
        QTextStream(&log) << ALine << '\n';
}

QString Verdict(const QString& ARXCode)
{
    QFile rules(OwnFolder() + QStringLiteral("KNRTClient.rules"));
    if (!rules.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("PASSED");
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    QTextStream in(&rules);
    while (!in.atEnd()) {
        const QStringList words = in.readLine().trimmed().split(blank, Qt::SkipEmptyParts);
        if (words.size() == 2 && !words[0].startsWith(QLatin1Char('#')) &&
            words[0].compare(QLatin1String("DENIED"), Qt::CaseInsensitive) == 0 &&
            (words[1] == QLatin1String("*") || words[1] == ARXCode))
            return QStringLiteral("DENIED");
    }
    return QStringLiteral("PASSED");
}

const char* Keep(QByteArray& ABuffer, const QString& AText)
{
    ABuffer = rtl::ToGBK(AText);
    return ABuffer.constData();
}

QString Element(const QString& AXml, const QString& AName)
{
    const QRegularExpression element(QStringLiteral("<%1>([^<]*)</%1>").arg(AName));
    return element.match(AXml).captured(1);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) const char* CommitBasicRX(const char* AURL, const char* ARequest,
                                                                 int ATimeout)
{
    thread_local QByteArray answer;
    const QString request = Text(ARequest);
    const QString code = Element(request, QStringLiteral("RXCode"));
    const QString type = Element(request, QStringLiteral("PatientTypeCode"));
    const QString text =
        QStringLiteral("<SubmitBasicRxResponse><PatientTypeCode>%1</PatientTypeCode><RXCode>%2"
                       "</RXCode><Result>%3</Result></SubmitBasicRxResponse>")
            .arg(type, code, Verdict(code));
    Log(QStringLiteral("CommitBasicRX|%1|%2|%3").arg(Text(AURL), request).arg(ATimeout));
    return Keep(answer, text);
}

__attribute__((visibility("default"))) const char* ShowWarnWindow2(const char* AURL, const char* AHospCode,
                                                                   const char* ASubCode, const char* AAnswer)
{
    thread_local QByteArray decision;
    const QString verdict = Element(Text(AAnswer), QStringLiteral("Result"));
    Log(QStringLiteral("ShowWarnWindow2|%1|%2|%3|%4")
            .arg(Text(AURL), Text(AHospCode), Text(ASubCode), Text(AAnswer)));
    return Keep(decision, verdict);
}

__attribute__((visibility("default"))) const char* ShowDrugMonograph(const char* ADrugCode)
{
    thread_local QByteArray none;
    Log(QStringLiteral("ShowDrugMonograph|%1").arg(Text(ADrugCode)));
    return Keep(none, QString());
}

} // extern "C"
