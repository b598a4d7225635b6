/*
 * Simulates the insurance platform behind the security control. RegisterGYBControl exposes
 * yh_hb_call, which hands each call to TGYBPlatform::Call. Call applies any queued fault for the
 * transaction number and answers a repeated msgid from its stored reply; otherwise Process checks
 * the sign-in and runs the number's handler on a copy of the JSON state. Handlers record reversal
 * actions that 2601 replays last first, and a refusal throws TRefusal, which leaves the state
 * untouched and becomes an infcode -1 reply. The state, demo data at first, is saved to the state
 * file after every processed message.
 */
#include "simulators/GYBPlatform/GYBPlatformSimulator.h"

#include "platform/os/Automation.h"
#include "platform/rtl/Cp936.h"
#include "platform/rtl/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>

// The ProgID under which RegisterGYBControl puts the control into the automation registry and
// RemoveGYBSimulator takes it out again.
const QString GYBControlProgID = QStringLiteral("yinhai.yh_hb_sctr");

namespace {

using rtl::TJson;

// A refusal of the platform: infcode -1 with this err_msg; nothing of the transaction stays.
struct TRefusal
{
    // Becomes the err_msg of the -1 reply that Call builds; when the request carried a msgid, that
    // reply is stored so a resend gets the same refusal.
    QString Message;
};

// Every check in the handlers ends here. Handlers run on a copy of the state, so throwing discards
// whatever the transaction changed before the check.
[[noreturn]] void Refuse(const QString& AMessage)
{
    throw TRefusal{AMessage};
}

// Wraps the UTF-8 literals in which the demo data and JSON member names are written.
QString L(const char* AText)
{
    return QString::fromUtf8(AText);
}

// The platform's timestamp text. Its fixed-width layout sorts as text in time order, which
// SettlementQuery relies on when it compares setl_time strings.
QString Now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Amounts in hundredths: read rounding half away from zero, written with two decimals.
qint64 Cents(const QString& AText)
{
    // Worked: "12.345" gives whole 12 and fraction "345", so 1200 + 34, and the third digit 5
    // rounds it up to 1235. "-0.004" gives 0 and "1." gives 100. Empty or blank text counts as
    // zero.
    QString t = AText.trimmed();
    if (t.isEmpty())
        return 0;
    // The sign is taken off first so the digit check sees digits only. It is put back at the end,
    // which makes rounding symmetric about zero.
    bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    // At least one digit is needed before the point, so ".5", "1e3" and "1,000" are all refused.
    bool ok = !whole.isEmpty();
    for (const QChar c : QString(whole + fraction))
        ok = ok && c.isDigit();
    // Fifteen whole digits at most keep whole * 100 plus the fraction within qint64.
    if (!ok || whole.size() > 15)
        Refuse(QStringLiteral("金额格式错误：%1").arg(AText));
    // Pads the fraction to three digits and drops the rest, so only the third digit decides the
    // rounding: "0.0049" becomes 0 cents.
    fraction = QString(fraction + QStringLiteral("000")).left(3);
    qint64 v = whole.toLongLong() * 100 + fraction.left(2).toLongLong();
    if (fraction[2].digitValue() >= 5)
        ++v;
    return negative ? -v : v;
}

QString MoneyText(qint64 ACents)
{
    // Works on the magnitude so that -5 cents prints as "-0.05"; 123456 prints as "1234.56".
    const qint64 a = ACents < 0 ? -ACents : ACents;
    return QStringLiteral("%1%2.%3")
        .arg(ACents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

TJson Money(qint64 ACents)
{
    // A JSON number made from the two-decimal text, so amounts go out as 12.50, not 12.5.
    return TJson::Number(MoneyText(ACents));
}

// Rounds AValue * APercent / 100 to the hundredth, half away from zero.
qint64 Share(qint64 AValue, int APercent)
{
    // Worked: Share(1001, 80) gives p = 80080, and (80080 + 50) / 100 = 801; Share(-1001, 80)
    // gives -801. The 50 is added to the magnitude, so halves round away from zero on either side.
    const qint64 p = AValue * APercent;
    return p >= 0 ? (p + 50) / 100 : -((-p + 50) / 100);
}

TJson* FindBy(TJson& AArray, const QString& AField, const QString& AValue)
{
    // Returns the first row whose member text equals AValue, so later rows with the same value are
    // never seen; null when there is none.
    for (TJson& row : AArray.Elements())
        if (row[AField].Text() == AValue)
            return &row;
    return nullptr;
}

TJson& Part(TJson& AState, const char* AName)
{
    const QString name = L(AName);
    // A missing part is created as an empty array, so handlers can read parts that a state file
    // lacks.
    if (TJson* p = AState.Find(name))
        return *p;
    return AState.Set(name, TJson::Array());
}

QString NextNumber(TJson& AState, const QString& APrefix)
{
    // One serial is shared by every prefix (S, M, T, L, F, Q), so numbers never repeat across
    // kinds; with a state file the serial survives restarts. Worked: serial 6 with prefix "M"
    // gives "M", today's yyyyMMdd, then "000007".
    const qint64 n = AState[QStringLiteral("serial")].Text().toLongLong() + 1;
    AState.Set(QStringLiteral("serial"), TJson::Number(QString::number(n)));
    return APrefix + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

// Builds an object of string members only; numeric members are set separately with TJson::Number.
TJson Obj(std::initializer_list<std::pair<const char*, QString>> AMembers)
{
    TJson o = TJson::Object();
    for (const auto& m : AMembers)
        o.Set(L(m.first), m.second);
    return o;
}

// A person of the demo: base data, insurance rows (account balance in balc), identity rows and
// chronic-disease registrations.
struct TDemoPerson
{
    const char* PsnNo;
    const char* Name;
    const char* Gend;
    const char* Brdy;
    const char* Age;
    const char* CertNo;
    // Each list holds objects built by InsuRow, IdetRow or OpspRow, which Person moves into its
    // arrays.
    QList<TJson> Insu;
    QList<TJson> Idet;
    QList<TJson> Opsp;
};

// Takes the rows by value so each can be moved into the array.
TJson List(QList<TJson> ARows)
{
    TJson list = TJson::Array();
    for (TJson& row : ARows)
        list.Append(std::move(row));
    return list;
}

// Builds the person record as the persons part keeps it: baseinfo plus the insuinfo, idetinfo and
// opsp arrays. ReadPerson answers the first three, and ChronicRegistrations answers opsp.
TJson Person(TDemoPerson A)
{
    TJson p = TJson::Object();
    TJson base = Obj({{"psn_no", L(A.PsnNo)},
                      {"psn_cert_type", L("01")},
                      {"certno", L(A.CertNo)},
                      {"psn_name", L(A.Name)},
                      {"gend", L(A.Gend)},
                      {"naty", L("01")},
                      {"brdy", L(A.Brdy)}});
    // Age is the one numeric member of baseinfo, so it is set apart from Obj's strings.
    base.Set(QStringLiteral("age"), TJson::Number(L(A.Age)));
    p.Set(QStringLiteral("baseinfo"), base);
    p.Set(QStringLiteral("insuinfo"), List(std::move(A.Insu)));
    p.Set(QStringLiteral("idetinfo"), List(std::move(A.Idet)));
    p.Set(QStringLiteral("opsp"), List(std::move(A.Opsp)));
    return p;
}

// The balance goes into balc as a number, which Cents reads and MoveAccount rewrites. Status 1
// makes the row usable, since InsuRowOf skips only rows in status 9.
TJson InsuRow(const char* AInsutype, const char* APlace, const char* APsnType, const char* ABalc,
              const char* ASince, const char* AEmp)
{
    TJson r = TJson::Object();
    r.Set(QStringLiteral("balc"), TJson::Number(L(ABalc)));
    r.Set(QStringLiteral("insutype"), L(AInsutype));
    r.Set(QStringLiteral("psn_type"), L(APsnType));
    r.Set(QStringLiteral("psn_insu_stas"), QStringLiteral("1"));
    r.Set(QStringLiteral("psn_insu_date"), L(ASince));
    r.Set(QStringLiteral("paus_insu_date"), QString());
    r.Set(QStringLiteral("cvlserv_flag"), QStringLiteral("0"));
    r.Set(QStringLiteral("insuplc_admdvs"), L(APlace));
    r.Set(QStringLiteral("emp_name"), L(AEmp));
    return r;
}

TJson IdetRow(const char* AType, const char* ALevel, const char* AMemo, const char* ABegin, const char* AEnd)
{
    return Obj({{"psn_idet_type", L(AType)},
                {"psn_type_lv", L(ALevel)},
                {"memo", L(AMemo)},
                {"begntime", L(ABegin)},
                {"endtime", L(AEnd)}});
}

// Every registration gets the same fixed end date and the approval flag 1.
TJson OpspRow(const char* ACode, const char* AName, const char* ABegin)
{
    return Obj({{"opsp_dise_code", L(ACode)},
                {"opsp_dise_name", L(AName)},
                {"begndate", L(ABegin)},
                {"enddate", L("2099-12-31")},
                {"hosp_appr_flag", L("1")}});
}

// ---- the transactions -----------------------------------------------------------------------

struct TContext
{
    // What a handler sees. InfNo is the transaction number, State is the working copy that Process
    // keeps only if the handler returns, and Envelope is the whole request.
    QString InfNo;
    TJson& State;
    const TJson& Envelope;
    const TJson& Input; // the envelope's "input" (an object; for XML forms the parsed fields)
    TJson& Undo;        // actions that 2601 runs, last first
    // The fault taken for this call, or null; among the handlers only RemoteClearing looks at it.
    const TGYBFault* Fault;

    const TJson& Node(const char* AName) const { return Input[L(AName)]; }
};

// Refuses an unknown psn_no, so some handlers, such as Entitlement and VisitList, call it only to
// check that the person exists.
TJson& PersonOf(TJson& AState, const QString& APsnNo)
{
    for (TJson& p : Part(AState, "persons").Elements())
        if (p[QStringLiteral("baseinfo")][QStringLiteral("psn_no")].Text() == APsnNo)
            return p;
    Refuse(QStringLiteral("人员编号 %1 不存在").arg(APsnNo));
}

// With an empty AInsutype, the first row not in status 9 is taken whatever its type; ComputeShares
// then uses that row's insutype. Returns null when no row fits.
TJson* InsuRowOf(TJson& AState, const QString& APsnNo, const QString& AInsutype)
{
    TJson& person = PersonOf(AState, APsnNo);
    TJson* insu = person.Find(QStringLiteral("insuinfo"));
    for (TJson& r : insu->Elements())
        if ((AInsutype.isEmpty() || r[QStringLiteral("insutype")].Text() == AInsutype) &&
            r[QStringLiteral("psn_insu_stas")].Text() != QLatin1String("9"))
            return &r;
    return nullptr;
}

// Accepts a visit that exists, is of the expected kind (clin or hosp) and is not cancelled (state
// 0). A discharged visit (2) still passes, so callers that need an in-hospital visit check state 1
// themselves. A visit of the other kind is reported as missing.
TJson& ActiveVisit(TJson& AState, const QString& AMdtrtID, const QString& AKind)
{
    TJson* v = FindBy(Part(AState, "visits"), QStringLiteral("mdtrt_id"), AMdtrtID);
    if (!v || (*v)[QStringLiteral("kind")].Text() != AKind)
        Refuse(QStringLiteral("就诊ID %1 不存在").arg(AMdtrtID));
    if ((*v)[QStringLiteral("state")].Text() == QLatin1String("0"))
        Refuse(QStringLiteral("就诊ID %1 已撤销").arg(AMdtrtID));
    return *v;
}

// Actions are kept in the order they were done; Reversal runs them last first, so each one
// restores what the one after it saw.
void AddUndo(TContext& C, TJson AAction)
{
    C.Undo.Append(std::move(AAction));
}

// Takes opter_no from the signIn node, else the envelope's opter. The new sign_no gets login_sign
// 1, which Process requires of every later transaction except 9001 and the control-local ones.
TJson SignIn(TContext& C)
{
    const TJson& in = C.Node("signIn");
    QString opter = in[QStringLiteral("opter_no")].Text();
    if (opter.isEmpty())
        opter = C.Envelope[QStringLiteral("opter")].Text();
    const QString signNo = NextNumber(C.State, QStringLiteral("S"));
    const QString time = Now();
    Part(C.State, "signins")
        .Append(Obj({{"opter_no", opter}, {"sign_no", signNo}, {"sign_time", time}, {"login_sign", L("1")}}));
    // Reversing this sign-in signs it out again.
    AddUndo(C, Obj({{"do", L("signout")}, {"sign_no", signNo}}));
    TJson out = TJson::Object();
    out.Set(QStringLiteral("signinoutb"), Obj({{"sign_time", time}, {"sign_no", signNo}}));
    return out;
}

TJson SignOut(TContext& C)
{
    // Takes sign_no from the signOut node, else from the envelope.
    QString signNo = C.Node("signOut")[QStringLiteral("sign_no")].Text();
    if (signNo.isEmpty())
        signNo = C.Envelope[QStringLiteral("sign_no")].Text();
    TJson* row = FindBy(Part(C.State, "signins"), QStringLiteral("sign_no"), signNo);
    // An unknown or already signed-out number is refused, so a second sign-out of the same number
    // fails.
    if (!row || (*row)[QStringLiteral("login_sign")].Text() != QLatin1String("1"))
        Refuse(QStringLiteral("签到编号 %1 不存在或已签退").arg(signNo));
    row->Set(QStringLiteral("login_sign"), QStringLiteral("2"));
    // The reversal sets login_sign back to 1.
    AddUndo(C, Obj({{"do", L("signin")}, {"sign_no", signNo}}));
    TJson out = TJson::Object();
    out.Set(QStringLiteral("signoutoutb"), Obj({{"sign_time", Now()}}));
    return out;
}

// Used by the transactions that have nothing to do and nothing to answer.
TJson Nothing(TContext&)
{
    return TJson::Object();
}

// Looks a person up by certificate number: certno, else mdtrt_cert_no when mdtrt_cert_type is
// "02". With neither a certificate nor a name, it uses the card in the reader (state "card"). Only
// when no certificate is known does it match by psn_name; the first match wins.
TJson ReadPerson(TContext& C)
{
    const TJson& in = C.Node("data");
    QString certno = in[QStringLiteral("certno")].Text();
    if (certno.isEmpty() && in[QStringLiteral("mdtrt_cert_type")].Text() == QLatin1String("02"))
        certno = in[QStringLiteral("mdtrt_cert_no")].Text();
    const QString name = in[QStringLiteral("psn_name")].Text();
    if (certno.isEmpty() && name.isEmpty())
        certno = C.State[QStringLiteral("card")].Text(); // the card in the reader
    const TJson* found = nullptr;
    for (const TJson& p : Part(C.State, "persons").Elements()) {
        const TJson& base = p[QStringLiteral("baseinfo")];
        if (certno.isEmpty() ? base[QStringLiteral("psn_name")].Text() == name
                             : base[QStringLiteral("certno")].Text() == certno) {
            found = &p;
            break;
        }
    }
    if (!found)
        Refuse(QStringLiteral("未查询到参保人员信息（%1）").arg(certno.isEmpty() ? name : certno));
    // opsp stays out of this answer; 5301 answers it instead.
    TJson out = TJson::Object();
    out.Set(QStringLiteral("baseinfo"), (*found)[QStringLiteral("baseinfo")]);
    out.Set(QStringLiteral("insuinfo"), (*found)[QStringLiteral("insuinfo")]);
    out.Set(QStringLiteral("idetinfo"), (*found)[QStringLiteral("idetinfo")]);
    return out;
}

TJson ChronicRegistrations(TContext& C)
{
    // Answers the person's chronic-disease registrations as stored, under feedetail.
    const TJson& person = PersonOf(C.State, C.Node("data")[QStringLiteral("psn_no")].Text());
    TJson out = TJson::Object();
    out.Set(QStringLiteral("feedetail"), person[QStringLiteral("opsp")]);
    return out;
}

TJson Entitlement(TContext& C)
{
    const TJson& in = C.Node("data");
    const QString psn = in[QStringLiteral("psn_no")].Text();
    // The person must exist; the answer is the same fixed entitlement row for any person.
    PersonOf(C.State, psn);
    TJson rows = TJson::Array();
    rows.Append(Obj({{"fund_pay_type", L("310100")},
                     {"trt_enjymnt_flag", L("1")},
                     {"begndate", L("2026-01-01")},
                     {"enddate", L("2026-12-31")},
                     {"trt_chk_rslt", L("正常享受")},
                     {"psn_no", psn}}));
    TJson out = TJson::Object();
    out.Set(QStringLiteral("trtinfo"), rows);
    return out;
}

// Returns all the person's visits, or with AInHospitalOnly only hosp visits in state 1. Refused
// for an unknown person.
TJson VisitList(TContext& C, const char* ANode, bool AInHospitalOnly)
{
    const QString psn = C.Node("data")[QStringLiteral("psn_no")].Text();
    PersonOf(C.State, psn);
    TJson rows = TJson::Array();
    for (const TJson& v : Part(C.State, "visits").Elements()) {
        if (v[QStringLiteral("psn_no")].Text() != psn)
            continue;
        if (AInHospitalOnly && (v[QStringLiteral("kind")].Text() != QLatin1String("hosp") ||
                                v[QStringLiteral("state")].Text() != QLatin1String("1")))
            continue;
        // Works on a copy, so taking off the internal members kind and diseinfo does not touch the
        // stored visit.
        TJson r = v;
        r.Remove(QStringLiteral("kind"));
        r.Remove(QStringLiteral("diseinfo"));
        rows.Append(r);
    }
    TJson out = TJson::Object();
    out.Set(L(ANode), rows);
    return out;
}

// 5201 answers every visit of the person under mdtrtinfo; 5303 answers only the in-hospital ones,
// under data.
TJson VisitQuery(TContext& C)
{
    return VisitList(C, "mdtrtinfo", false);
}

TJson InHospitalQuery(TContext& C)
{
    return VisitList(C, "data", true);
}

// Matches both code and name as substrings; an empty filter matches every row, so an empty request
// lists all institutions.
TJson InstitutionQuery(TContext& C)
{
    const TJson& in = C.Node("medinsinfo");
    const QString code = in[QStringLiteral("fixmedins_code")].Text();
    const QString name = in[QStringLiteral("fixmedins_name")].Text();
    TJson rows = TJson::Array();
    for (const TJson& r : Part(C.State, "institutions").Elements())
        if (r[QStringLiteral("fixmedins_code")].Text().contains(code) &&
            r[QStringLiteral("fixmedins_name")].Text().contains(name))
            rows.Append(r);
    TJson out = TJson::Object();
    out.Set(QStringLiteral("medinsinfo"), rows);
    return out;
}

// Creates a visit in state 1 with a new M number. A person may have only one hosp visit in state 1
// at a time; clin visits are not limited.
TJson Register(TContext& C, const char* ANode, const char* AKind)
{
    const TJson& in = C.Node(ANode);
    const QString psn = in[QStringLiteral("psn_no")].Text();
    PersonOf(C.State, psn);
    const QString kind = L(AKind);
    if (kind == QLatin1String("hosp"))
        for (const TJson& v : Part(C.State, "visits").Elements())
            if (v[QStringLiteral("psn_no")].Text() == psn && v[QStringLiteral("kind")].Text() == kind &&
                v[QStringLiteral("state")].Text() == QLatin1String("1"))
                Refuse(
                    QStringLiteral("人员 %1 已有在院登记 %2").arg(psn, v[QStringLiteral("mdtrt_id")].Text()));
    const QString mdtrtID = NextNumber(C.State, QStringLiteral("M"));
    // The stay number comes from ipt_no for hosp and from ipt_otp_no for clin, and is stored and
    // answered as ipt_otp_no.
    const QString iptOtpNo =
        in[kind == QLatin1String("hosp") ? QStringLiteral("ipt_no") : QStringLiteral("ipt_otp_no")].Text();
    TJson visit = Obj(
        {{"mdtrt_id", mdtrtID},
         {"psn_no", psn},
         {"kind", kind},
         {"insutype", in[QStringLiteral("insutype")].Text()},
         {"med_type", in[QStringLiteral("med_type")].Text()},
         {"begntime",
          in[QStringLiteral("begntime")].Text().isEmpty() ? Now() : in[QStringLiteral("begntime")].Text()},
         {"endtime", QString()},
         {"ipt_otp_no", iptOtpNo},
         {"state", L("1")}});
    // diseinfo is kept only when it is sent as an array.
    if (const TJson& dise = C.Node("diseinfo"); dise.IsArray())
        visit.Set(QStringLiteral("diseinfo"), dise);
    Part(C.State, "visits").Append(visit);
    // Reversal marks the new visit cancelled (state 0) rather than removing it, so its M number
    // stays used.
    AddUndo(C, Obj({{"do", L("visit_state")}, {"mdtrt_id", mdtrtID}, {"state", L("0")}}));
    TJson out = TJson::Object();
    // hosp answers under result, clin under data.
    out.Set(L(kind == QLatin1String("hosp") ? "result" : "data"),
            Obj({{"mdtrt_id", mdtrtID}, {"psn_no", psn}, {"ipt_otp_no", iptOtpNo}}));
    return out;
}

TJson ClinRegister(TContext& C)
{
    return Register(C, "data", "clin");
}

TJson HospRegister(TContext& C)
{
    return Register(C, "mdtrtinfo", "hosp");
}

// Sets a visit's state, remembering the old one for a reversal.
void SetVisitState(TContext& C, TJson& AVisit, const QString& AState)
{
    // The undo action carries the state from before the change, so Reversal restores exactly that
    // state, for example 2 back to 1 after a discharge.
    AddUndo(C, Obj({{"do", L("visit_state")},
                    {"mdtrt_id", AVisit[QStringLiteral("mdtrt_id")].Text()},
                    {"state", AVisit[QStringLiteral("state")].Text()}}));
    AVisit.Set(QStringLiteral("state"), AState);
}

// Only settlements in state 1 count; a cancelled settlement (0) no longer blocks anything.
bool HasActiveSettlement(TJson& AState, const QString& AMdtrtID)
{
    for (const TJson& s : Part(AState, "settlements").Elements())
        if (s[QStringLiteral("mdtrt_id")].Text() == AMdtrtID &&
            s[QStringLiteral("state")].Text() == QLatin1String("1"))
            return true;
    return false;
}

// Refused while the visit has an active settlement. A hosp visit is also refused while any
// uploaded line for it remains, settled or not, so its fees must be cancelled first.
TJson CancelVisit(TContext& C, const char* AKind)
{
    const TJson& in = C.Node("data");
    TJson& visit = ActiveVisit(C.State, in[QStringLiteral("mdtrt_id")].Text(), L(AKind));
    const QString id = visit[QStringLiteral("mdtrt_id")].Text();
    if (HasActiveSettlement(C.State, id))
        Refuse(QStringLiteral("就诊ID %1 已结算，不能撤销").arg(id));
    if (QLatin1String(AKind) == QLatin1String("hosp") &&
        FindBy(Part(C.State, "uploads"), QStringLiteral("mdtrt_id"), id))
        Refuse(QStringLiteral("就诊ID %1 已有费用明细，请先撤销费用明细").arg(id));
    SetVisitState(C, visit, QStringLiteral("0"));
    return TJson::Object();
}

TJson ClinRegCancel(TContext& C)
{
    return CancelVisit(C, "clin");
}

TJson HospRegCancel(TContext& C)
{
    return CancelVisit(C, "hosp");
}

// Replaces the visit's med_type and diseinfo, leaving an empty array when diseinfo is absent; the
// undo action restores the old med_type.
TJson ClinVisitUpload(TContext& C)
{
    const TJson& info = C.Node("mdtrtinfo");
    TJson& visit = ActiveVisit(C.State, info[QStringLiteral("mdtrt_id")].Text(), QStringLiteral("clin"));
    AddUndo(C, Obj({{"do", L("visit_med_type")},
                    {"mdtrt_id", visit[QStringLiteral("mdtrt_id")].Text()},
                    {"med_type", visit[QStringLiteral("med_type")].Text()}}));
    visit.Set(QStringLiteral("med_type"), info[QStringLiteral("med_type")].Text());
    visit.Set(QStringLiteral("diseinfo"), C.Node("diseinfo").IsArray() ? C.Node("diseinfo") : TJson::Array());
    return TJson::Object();
}

// Only a visit in state 1 can be discharged; endtime is the one sent, or now. The state moves to
// 2, which DischargeCancel requires.
TJson Discharge(TContext& C)
{
    const TJson& info = C.Node("dscginfo");
    TJson& visit = ActiveVisit(C.State, info[QStringLiteral("mdtrt_id")].Text(), QStringLiteral("hosp"));
    if (visit[QStringLiteral("state")].Text() != QLatin1String("1"))
        Refuse(QStringLiteral("就诊ID %1 不在院").arg(visit[QStringLiteral("mdtrt_id")].Text()));
    visit.Set(QStringLiteral("endtime"), info[QStringLiteral("endtime")].Text().isEmpty()
                                             ? Now()
                                             : info[QStringLiteral("endtime")].Text());
    SetVisitState(C, visit, QStringLiteral("2"));
    return TJson::Object();
}

TJson DischargeCancel(TContext& C)
{
    TJson& visit =
        ActiveVisit(C.State, C.Node("data")[QStringLiteral("mdtrt_id")].Text(), QStringLiteral("hosp"));
    // A discharge is undone only while no settlement of the visit is active; the state goes back
    // to 1.
    if (visit[QStringLiteral("state")].Text() != QLatin1String("2"))
        Refuse(QStringLiteral("就诊ID %1 未出院").arg(visit[QStringLiteral("mdtrt_id")].Text()));
    if (HasActiveSettlement(C.State, visit[QStringLiteral("mdtrt_id")].Text()))
        Refuse(
            QStringLiteral("就诊ID %1 已结算，不能撤销出院").arg(visit[QStringLiteral("mdtrt_id")].Text()));
    SetVisitState(C, visit, QStringLiteral("1"));
    return TJson::Object();
}

// Stores each feedetail line as an unsettled upload (setl_id empty) and answers one row per line
// with the whole amount in scope and no self-pay. Each line names its own visit, which must be
// active and of kind AKind. A feedetl_sn already stored for that visit is refused, including one
// repeated within the same request, because each line is appended before the next is checked.
TJson UploadFees(TContext& C, const char* AKind)
{
    const TJson& lines = C.Node("feedetail");
    TJson& uploads = Part(C.State, "uploads");
    TJson result = TJson::Array();
    TJson added = TJson::Array();
    for (const TJson& line : lines.Elements()) {
        const QString mdtrt = line[QStringLiteral("mdtrt_id")].Text();
        ActiveVisit(C.State, mdtrt, L(AKind));
        const QString sn = line[QStringLiteral("feedetl_sn")].Text();
        for (const TJson& u : uploads.Elements())
            if (u[QStringLiteral("mdtrt_id")].Text() == mdtrt && u[QStringLiteral("feedetl_sn")].Text() == sn)
                Refuse(QStringLiteral("费用明细流水号 %1 重复上传").arg(sn));
        // The amount is normalised through cents, so "12.5" is stored and answered as 12.50; a
        // malformed amount refuses the whole request.
        const qint64 sum = Cents(line[QStringLiteral("det_item_fee_sumamt")].Text());
        TJson stored = Obj({{"mdtrt_id", mdtrt},
                            {"feedetl_sn", sn},
                            {"chrg_bchno", line[QStringLiteral("chrg_bchno")].Text()},
                            {"med_list_codg", line[QStringLiteral("med_list_codg")].Text()},
                            {"medins_list_codg", line[QStringLiteral("medins_list_codg")].Text()},
                            {"setl_id", QString()}});
        stored.Set(QStringLiteral("det_item_fee_sumamt"), Money(sum));
        uploads.Append(stored);
        added.Append(TJson::String(sn));
        TJson r = TJson::Object();
        r.Set(QStringLiteral("feedetl_sn"), sn);
        r.Set(QStringLiteral("det_item_fee_sumamt"), Money(sum));
        // cnt defaults to 1, and pric to the line amount, when the request leaves them out.
        r.Set(QStringLiteral("cnt"), line[QStringLiteral("cnt")].IsNull() ? TJson::Number(QStringLiteral("1"))
                                                                          : line[QStringLiteral("cnt")]);
        r.Set(QStringLiteral("pric"),
              line[QStringLiteral("pric")].IsNull() ? Money(sum) : line[QStringLiteral("pric")]);
        r.Set(QStringLiteral("pric_uplmt_amt"), Money(sum));
        r.Set(QStringLiteral("selfpay_prop"), TJson::Number(QStringLiteral("0")));
        r.Set(QStringLiteral("fulamt_ownpay_amt"), Money(0));
        r.Set(QStringLiteral("overlmt_amt"), Money(0));
        r.Set(QStringLiteral("preselfpay_amt"), Money(0));
        r.Set(QStringLiteral("inscp_scp_amt"), Money(sum));
        r.Set(QStringLiteral("chrgitm_lv"), QStringLiteral("01"));
        r.Set(QStringLiteral("med_chrgitm_type"), QStringLiteral("09"));
        r.Set(QStringLiteral("bas_medn_flag"), QStringLiteral("0"));
        r.Set(QStringLiteral("hi_nego_drug_flag"), QStringLiteral("0"));
        r.Set(QStringLiteral("chld_medc_flag"), QStringLiteral("0"));
        r.Set(QStringLiteral("list_sp_item_flag"), QStringLiteral("0"));
        r.Set(QStringLiteral("lmt_used_flag"), QStringLiteral("0"));
        r.Set(QStringLiteral("drt_reim_flag"), QStringLiteral("0"));
        r.Set(QStringLiteral("memo"), QString());
        result.Append(r);
    }
    // One undo action covers the whole request, keyed by the first line's visit; a request with no
    // lines records none.
    if (added.Count() > 0) {
        TJson undo = Obj({{"do", L("remove_uploads")}});
        undo.Set(QStringLiteral("lines"), added);
        undo.Set(QStringLiteral("mdtrt_id"), lines.At(0)[QStringLiteral("mdtrt_id")].Text());
        AddUndo(C, undo);
    }
    TJson out = TJson::Object();
    out.Set(QStringLiteral("result"), result);
    return out;
}

TJson ClinUploadFees(TContext& C)
{
    return UploadFees(C, "clin");
}

TJson HospUploadFees(TContext& C)
{
    return UploadFees(C, "hosp");
}

// Removes the unsettled lines of a visit that AMatch accepts; they come back on a reversal.
void RemoveLines(TContext& C, const QString& AMdtrtID, const std::function<bool(const TJson&)>& AMatch)
{
    QList<TJson>& uploads = Part(C.State, "uploads").Elements();
    TJson removed = TJson::Array();
    // Walks from the end so removeAt does not shift the rows still to be visited, and prepend
    // keeps the removed lines in their stored order. A settled line among the matches refuses the
    // whole cancellation.
    for (qsizetype i = uploads.size() - 1; i >= 0; --i) {
        const TJson& u = uploads[i];
        if (u[QStringLiteral("mdtrt_id")].Text() != AMdtrtID || !AMatch(u))
            continue;
        if (!u[QStringLiteral("setl_id")].Text().isEmpty())
            Refuse(
                QStringLiteral("费用明细 %1 已结算，不能撤销").arg(u[QStringLiteral("feedetl_sn")].Text()));
        removed.Elements().prepend(u);
        uploads.removeAt(i);
    }
    // The restore action puts the removed lines back at the end of uploads.
    if (removed.Count() > 0) {
        TJson undo = Obj({{"do", L("restore_uploads")}});
        undo.Set(QStringLiteral("lines"), removed);
        AddUndo(C, undo);
    }
}

TJson ClinFeeDetailCancel(TContext& C)
{
    const TJson& in = C.Node("data");
    const QString mdtrt = in[QStringLiteral("mdtrt_id")].Text();
    ActiveVisit(C.State, mdtrt, QStringLiteral("clin"));
    const QString batch = in[QStringLiteral("chrg_bchno")].Text();
    RemoveLines(C, mdtrt, [&batch](const TJson& u) {
        // An empty chrg_bchno or "0000" cancels every unsettled line of the visit; otherwise only
        // that batch's lines are cancelled.
        return batch.isEmpty() || batch == QLatin1String("0000") ||
               u[QStringLiteral("chrg_bchno")].Text() == batch;
    });
    return TJson::Object();
}

TJson HospFeeDetailCancel(TContext& C)
{
    const TJson& rows = C.Node("data");
    // data may be one object or an array of them. Each row names a visit and a feedetl_sn, where
    // an empty sn or "0000" means every unsettled line of that visit.
    for (const TJson& row : rows.IsArray() ? rows.Elements() : QList<TJson>{rows}) {
        const QString mdtrt = row[QStringLiteral("mdtrt_id")].Text();
        ActiveVisit(C.State, mdtrt, QStringLiteral("hosp"));
        const QString sn = row[QStringLiteral("feedetl_sn")].Text();
        RemoveLines(C, mdtrt, [&sn](const TJson& u) {
            return sn.isEmpty() || sn == QLatin1String("0000") ||
                   u[QStringLiteral("feedetl_sn")].Text() == sn;
        });
    }
    return TJson::Object();
}

struct TShares
{
    // A settlement's split in cents, with Total = Fund + Acct + Cash. Lines holds the feedetl_sn
    // of the lines summed, which a final settlement marks with its setl_id.
    qint64 Total = 0, Fund = 0, Acct = 0, Cash = 0;
    QString Insutype, FundType, FundName;
    QStringList Lines;
};

// The policy of docs/gyb.md.
TShares ComputeShares(TContext& C, const TJson& AIn, const QString& AKind)
{
    // Sums the visit's unsettled lines (only batch chrg_bchno when one is given) into Total, then
    // splits it. For insutype 310 the fund pays 80% of a hosp visit and 60% of a clin visit; for
    // any other type it pays 70% and 50%. The account pays only when acct_used_flag is 1, and then
    // no more than its balance or the rest after the fund; cash takes what remains.
    const QString mdtrt = AIn[QStringLiteral("mdtrt_id")].Text();
    TJson& visit = ActiveVisit(C.State, mdtrt, AKind);
    const QString psn = visit[QStringLiteral("psn_no")].Text();
    if (!AIn[QStringLiteral("psn_no")].Text().isEmpty() && AIn[QStringLiteral("psn_no")].Text() != psn)
        Refuse(QStringLiteral("人员编号与就诊ID %1 不符").arg(mdtrt));
    const QString batch = AIn[QStringLiteral("chrg_bchno")].Text();
    TShares s;
    for (const TJson& u : Part(C.State, "uploads").Elements())
        if (u[QStringLiteral("mdtrt_id")].Text() == mdtrt && u[QStringLiteral("setl_id")].Text().isEmpty() &&
            (batch.isEmpty() || u[QStringLiteral("chrg_bchno")].Text() == batch)) {
            s.Total += Cents(u[QStringLiteral("det_item_fee_sumamt")].Text());
            s.Lines << u[QStringLiteral("feedetl_sn")].Text();
        }
    if (s.Lines.isEmpty())
        Refuse(QStringLiteral("就诊ID %1 没有待结算的费用明细").arg(mdtrt));
    const QString declared = AIn[QStringLiteral("medfee_sumamt")].Text();
    // A declared medfee_sumamt must match the lines to the cent.
    if (!declared.isEmpty() && Cents(declared) != s.Total)
        Refuse(QStringLiteral("医疗费总额 %1 与上传明细合计 %2 不符").arg(declared, MoneyText(s.Total)));
    s.Insutype = AIn[QStringLiteral("insutype")].Text();
    if (s.Insutype.isEmpty())
        s.Insutype = visit[QStringLiteral("insutype")].Text();
    // Uses the insutype requested, else the visit's; from here on the row found decides the type
    // used.
    TJson* insu = InsuRowOf(C.State, psn, s.Insutype);
    if (!insu)
        Refuse(QStringLiteral("人员 %1 没有险种 %2 的有效参保").arg(psn, s.Insutype));
    s.Insutype = (*insu)[QStringLiteral("insutype")].Text();
    const bool employee = s.Insutype == QLatin1String("310");
    const bool inpatient = AKind == QLatin1String("hosp");
    const int percent = inpatient ? (employee ? 80 : 70) : (employee ? 60 : 50);
    s.Fund = Share(s.Total, percent);
    s.FundType = employee ? QStringLiteral("310100") : QStringLiteral("390100");
    s.FundName =
        employee ? QStringLiteral("职工基本医疗保险统筹基金") : QStringLiteral("城乡居民基本医疗保险基金");
    // Worked: a clin visit under 310 totalling 250.00 gives Fund 150.00. With balc 1200.00, Acct
    // is clamped to 100.00 and Cash is 0; with balc 40.00, Acct is 40.00 and Cash 60.00. A
    // negative balance clamps to 0.
    if (AIn[QStringLiteral("acct_used_flag")].Text() == QLatin1String("1"))
        s.Acct = std::clamp(Cents((*insu)[QStringLiteral("balc")].Text()), qint64(0), s.Total - s.Fund);
    s.Cash = s.Total - s.Fund - s.Acct;
    return s;
}

// ASign is 1 for a settlement and -1 for its cancellation, which answers the same amounts negated.
// balc is the account balance after the change and is never negated. psn_part_amt is what the fund
// leaves, account and cash together.
TJson SettlementInfo(const QString& ASetlID, const QString& AMdtrtID, const QString& APsnNo,
                     const TShares& AS, int ASign, const QString& AKind, qint64 ABalance)
{
    TJson info = TJson::Object();
    info.Set(QStringLiteral("setl_id"), ASetlID);
    info.Set(QStringLiteral("mdtrt_id"), AMdtrtID);
    info.Set(QStringLiteral("psn_no"), APsnNo);
    info.Set(QStringLiteral("insutype"), AS.Insutype);
    info.Set(QStringLiteral("setl_time"), Now());
    info.Set(QStringLiteral("medfee_sumamt"), Money(ASign * AS.Total));
    info.Set(QStringLiteral("fulamt_ownpay_amt"), Money(0));
    info.Set(QStringLiteral("overlmt_selfpay"), Money(0));
    info.Set(QStringLiteral("preselfpay_amt"), Money(0));
    info.Set(QStringLiteral("inscp_scp_amt"), Money(ASign * AS.Total));
    info.Set(QStringLiteral("hifp_pay"), Money(ASign * AS.Fund));
    info.Set(QStringLiteral("fund_pay_sumamt"), Money(ASign * AS.Fund));
    info.Set(QStringLiteral("psn_part_amt"), Money(ASign * (AS.Total - AS.Fund)));
    info.Set(QStringLiteral("acct_pay"), Money(ASign * AS.Acct));
    info.Set(QStringLiteral("psn_cash_pay"), Money(ASign * AS.Cash));
    info.Set(QStringLiteral("hosp_part_amt"), Money(0));
    info.Set(QStringLiteral("balc"), Money(ABalance));
    info.Set(QStringLiteral("acct_mulaid_pay"), Money(0));
    info.Set(QStringLiteral("clr_type"),
             AKind == QLatin1String("hosp") ? QStringLiteral("21") : QStringLiteral("11"));
    return info;
}

TJson SettlementDetail(const TShares& AS, int ASign)
{
    // A single fund row: the fund type chosen by insutype, and the fund's share.
    TJson rows = TJson::Array();
    TJson r = TJson::Object();
    r.Set(QStringLiteral("fund_pay_type"), AS.FundType);
    r.Set(QStringLiteral("fund_pay_type_name"), AS.FundName);
    r.Set(QStringLiteral("inscp_scp_amt"), Money(ASign * AS.Total));
    r.Set(QStringLiteral("fund_payamt"), Money(ASign * AS.Fund));
    r.Set(QStringLiteral("setl_proc_info"), QString());
    rows.Append(r);
    return rows;
}

qint64 BalanceOf(TContext& C, const QString& APsnNo, const QString& AInsutype)
{
    // Zero when the person has no usable row of that insutype.
    TJson* insu = InsuRowOf(C.State, APsnNo, AInsutype);
    return insu ? Cents((*insu)[QStringLiteral("balc")].Text()) : 0;
}

// Adds ADelta cents to balc. Nothing happens for a zero delta, or when no usable row of that
// insutype exists.
void MoveAccount(TJson& AState, const QString& APsnNo, const QString& AInsutype, qint64 ADelta)
{
    if (ADelta == 0)
        return;
    TJson* insu = InsuRowOf(AState, APsnNo, AInsutype);
    if (!insu)
        return;
    insu->Set(QStringLiteral("balc"), Money(Cents((*insu)[QStringLiteral("balc")].Text()) + ADelta));
}

// With AFinal false (pre-settlement), only the shares are answered, setl_id stays empty and
// nothing is stored. A final settlement stores a row in state 1 with a new T number, marks the
// summed lines with its setl_id, takes the account share off balc and records cancel_settlement
// for a reversal. The balance it answers is read after that debit.
TJson Settle(TContext& C, const QString& AKind, bool AFinal)
{
    const TJson& in = C.Node("data");
    // ComputeShares already refuses an inactive visit, a mismatched person or total, and a visit
    // with no unsettled lines.
    const TShares s = ComputeShares(C, in, AKind);
    const QString mdtrt = in[QStringLiteral("mdtrt_id")].Text();
    TJson& visit = ActiveVisit(C.State, mdtrt, AKind);
    const QString psn = visit[QStringLiteral("psn_no")].Text();
    QString setlID;
    if (AFinal) {
        setlID = NextNumber(C.State, QStringLiteral("T"));
        TJson row = Obj({{"setl_id", setlID},
                         {"mdtrt_id", mdtrt},
                         {"psn_no", psn},
                         {"kind", AKind},
                         {"insutype", s.Insutype},
                         {"setl_time", Now()},
                         {"state", L("1")},
                         {"clr_type", AKind == QLatin1String("hosp") ? L("21") : L("11")}});
        row.Set(QStringLiteral("medfee_sumamt"), Money(s.Total));
        row.Set(QStringLiteral("fund_pay_sumamt"), Money(s.Fund));
        row.Set(QStringLiteral("acct_pay"), Money(s.Acct));
        row.Set(QStringLiteral("psn_cash_pay"), Money(s.Cash));
        TJson lines = TJson::Array();
        for (const QString& sn : s.Lines)
            lines.Append(TJson::String(sn));
        row.Set(QStringLiteral("lines"), lines);
        Part(C.State, "settlements").Append(row);
        // Lines are matched by visit and sn, so the same sn under another visit is left alone.
        for (TJson& u : Part(C.State, "uploads").Elements())
            if (u[QStringLiteral("mdtrt_id")].Text() == mdtrt &&
                s.Lines.contains(u[QStringLiteral("feedetl_sn")].Text()))
                u.Set(QStringLiteral("setl_id"), setlID);
        MoveAccount(C.State, psn, s.Insutype, -s.Acct);
        AddUndo(C, Obj({{"do", L("cancel_settlement")}, {"setl_id", setlID}}));
    }
    TJson out = TJson::Object();
    out.Set(QStringLiteral("setlinfo"),
            SettlementInfo(setlID, mdtrt, psn, s, 1, AKind, BalanceOf(C, psn, s.Insutype)));
    out.Set(QStringLiteral("setldetail"), SettlementDetail(s, 1));
    return out;
}

// Cancels or restores a settlement: its lines, its account share.
void SetSettlementState(TJson& AState, TJson& ASetl, bool AActive)
{
    const QString setlID = ASetl[QStringLiteral("setl_id")].Text();
    // Cancelling (AActive false) clears setl_id on its lines and gives acct_pay back to balc;
    // restoring sets both back. Each call moves the account once, which is why RunUndo checks the
    // state before calling it.
    const qint64 acct = Cents(ASetl[QStringLiteral("acct_pay")].Text());
    QStringList lines;
    for (const TJson& sn : ASetl[QStringLiteral("lines")].Elements())
        lines << sn.Text();
    for (TJson& u : Part(AState, "uploads").Elements())
        if (u[QStringLiteral("mdtrt_id")].Text() == ASetl[QStringLiteral("mdtrt_id")].Text() &&
            lines.contains(u[QStringLiteral("feedetl_sn")].Text()))
            u.Set(QStringLiteral("setl_id"), AActive ? setlID : QString());
    MoveAccount(AState, ASetl[QStringLiteral("psn_no")].Text(), ASetl[QStringLiteral("insutype")].Text(),
                AActive ? -acct : acct);
    ASetl.Set(QStringLiteral("state"), AActive ? QStringLiteral("1") : QStringLiteral("0"));
}

// Refused unless the settlement exists, is of kind AKind, is in state 1 and matches mdtrt_id when
// one is sent. The answer rebuilds the shares from the stored row and reports them negated under a
// new T number, which is not stored. The settlement keeps its own ID, now in state 0, and its
// lines become unsettled again.
TJson CancelSettlement(TContext& C, const QString& AKind)
{
    const TJson& in = C.Node("data");
    const QString setlID = in[QStringLiteral("setl_id")].Text();
    TJson* setl = FindBy(Part(C.State, "settlements"), QStringLiteral("setl_id"), setlID);
    if (!setl || (*setl)[QStringLiteral("kind")].Text() != AKind)
        Refuse(QStringLiteral("结算ID %1 不存在").arg(setlID));
    if ((*setl)[QStringLiteral("state")].Text() != QLatin1String("1"))
        Refuse(QStringLiteral("结算ID %1 已撤销").arg(setlID));
    if (!in[QStringLiteral("mdtrt_id")].Text().isEmpty() &&
        in[QStringLiteral("mdtrt_id")].Text() != (*setl)[QStringLiteral("mdtrt_id")].Text())
        Refuse(QStringLiteral("结算ID %1 与就诊ID不符").arg(setlID));
    SetSettlementState(C.State, *setl, false);
    // The reversal restores the settlement, together with its lines and its account debit.
    AddUndo(C, Obj({{"do", L("restore_settlement")}, {"setl_id", setlID}}));
    TShares s;
    s.Total = Cents((*setl)[QStringLiteral("medfee_sumamt")].Text());
    s.Fund = Cents((*setl)[QStringLiteral("fund_pay_sumamt")].Text());
    s.Acct = Cents((*setl)[QStringLiteral("acct_pay")].Text());
    s.Cash = Cents((*setl)[QStringLiteral("psn_cash_pay")].Text());
    s.Insutype = (*setl)[QStringLiteral("insutype")].Text();
    const bool employee = s.Insutype == QLatin1String("310");
    s.FundType = employee ? QStringLiteral("310100") : QStringLiteral("390100");
    s.FundName =
        employee ? QStringLiteral("职工基本医疗保险统筹基金") : QStringLiteral("城乡居民基本医疗保险基金");
    const QString psn = (*setl)[QStringLiteral("psn_no")].Text();
    const QString cancelID = NextNumber(C.State, QStringLiteral("T"));
    TJson out = TJson::Object();
    out.Set(QStringLiteral("setlinfo"), SettlementInfo(cancelID, (*setl)[QStringLiteral("mdtrt_id")].Text(),
                                                       psn, s, -1, AKind, BalanceOf(C, psn, s.Insutype)));
    out.Set(QStringLiteral("setldetail"), SettlementDetail(s, -1));
    return out;
}

// These wrappers bind a kind to the shared handlers so that they fit THandler.
TJson ClinPreSettle(TContext& C)
{
    return Settle(C, QStringLiteral("clin"), false);
}
TJson ClinSettle(TContext& C)
{
    return Settle(C, QStringLiteral("clin"), true);
}
TJson ClinSettleCancel(TContext& C)
{
    return CancelSettlement(C, QStringLiteral("clin"));
}
TJson HospPreSettle(TContext& C)
{
    return Settle(C, QStringLiteral("hosp"), false);
}
TJson HospSettle(TContext& C)
{
    return Settle(C, QStringLiteral("hosp"), true);
}
TJson HospSettleCancel(TContext& C)
{
    return CancelSettlement(C, QStringLiteral("hosp"));
}

// Runs a stored reversal action.
void RunUndo(TJson& AState, const TJson& AAction)
{
    // Each branch looks its row up again and does nothing when the row has gone, so an action
    // never fails; unknown actions are ignored.
    const QString what = AAction[QStringLiteral("do")].Text();
    // signout sets login_sign to 2, and signin sets it to 1.
    if (what == QLatin1String("signout") || what == QLatin1String("signin")) {
        if (TJson* row = FindBy(Part(AState, "signins"), QStringLiteral("sign_no"),
                                AAction[QStringLiteral("sign_no")].Text()))
            row->Set(QStringLiteral("login_sign"),
                     what == QLatin1String("signout") ? QStringLiteral("2") : QStringLiteral("1"));
    } else if (what == QLatin1String("visit_state")) {
        if (TJson* v = FindBy(Part(AState, "visits"), QStringLiteral("mdtrt_id"),
                              AAction[QStringLiteral("mdtrt_id")].Text()))
            v->Set(QStringLiteral("state"), AAction[QStringLiteral("state")].Text());
    } else if (what == QLatin1String("visit_med_type")) {
        if (TJson* v = FindBy(Part(AState, "visits"), QStringLiteral("mdtrt_id"),
                              AAction[QStringLiteral("mdtrt_id")].Text()))
            v->Set(QStringLiteral("med_type"), AAction[QStringLiteral("med_type")].Text());
    } else if (what == QLatin1String("remove_uploads")) {
        // Only lines that are still unsettled are removed; a line settled after its upload stays.
        QStringList sns;
        for (const TJson& sn : AAction[QStringLiteral("lines")].Elements())
            sns << sn.Text();
        const QString mdtrt = AAction[QStringLiteral("mdtrt_id")].Text();
        Part(AState, "uploads").Elements().removeIf([&](const TJson& u) {
            return u[QStringLiteral("mdtrt_id")].Text() == mdtrt &&
                   sns.contains(u[QStringLiteral("feedetl_sn")].Text()) &&
                   u[QStringLiteral("setl_id")].Text().isEmpty();
        });
    } else if (what == QLatin1String("restore_uploads")) {
        // Restored lines are appended, so they come back at the end of uploads.
        for (const TJson& line : AAction[QStringLiteral("lines")].Elements())
            Part(AState, "uploads").Append(line);
    } else if (what == QLatin1String("cancel_settlement") || what == QLatin1String("restore_settlement")) {
        const bool active = what == QLatin1String("restore_settlement");
        TJson* setl = FindBy(Part(AState, "settlements"), QStringLiteral("setl_id"),
                             AAction[QStringLiteral("setl_id")].Text());
        // Toggles only when the settlement is not already in the wanted state, so the account is
        // moved once.
        if (setl && ((*setl)[QStringLiteral("state")].Text() == QLatin1String("1")) != active)
            SetSettlementState(AState, *setl, active);
    } else if (what == QLatin1String("clearing_state")) {
        if (TJson* c = FindBy(Part(AState, "clearing"), QStringLiteral("apply_id"),
                              AAction[QStringLiteral("apply_id")].Text()))
            c->Set(QStringLiteral("state"), AAction[QStringLiteral("state")].Text());
    } else if (what == QLatin1String("remove_row")) {
        // A generic removal of every row in the named part whose field equals the value;
        // MatchUpload, DepartmentUpload and SettlementList record it.
        TJson& part = Part(AState, AAction[QStringLiteral("part")].Text().toUtf8().constData());
        const QString field = AAction[QStringLiteral("field")].Text();
        const QString value = AAction[QStringLiteral("value")].Text();
        part.Elements().removeIf([&](const TJson& r) { return r[field].Text() == value; });
    }
}

// Replays the undo actions stored with message omsgid, last first, then marks the message
// reversed. The reply stored with it is kept, so a resend of the original msgid still gets its old
// answer. A refused message has no actions and is just marked reversed.
TJson Reversal(TContext& C)
{
    const TJson& in = C.Node("data");
    const QString omsgid = in[QStringLiteral("omsgid")].Text();
    // Looks in C.State, the working copy, so the undo's effects are kept only when this handler
    // returns.
    TJson* message = C.State.Find(QStringLiteral("messages"))->Find(omsgid);
    // A message never processed, or one reversed already: nothing to undo, and that is success.
    if (!message || (*message)[QStringLiteral("reversed")].Text() == QLatin1String("true"))
        return TJson::Object();
    const QString oinfno = in[QStringLiteral("oinfno")].Text();
    // oinfno, when sent, must name the original message's transaction.
    if (!oinfno.isEmpty() && oinfno != (*message)[QStringLiteral("infno")].Text())
        Refuse(QStringLiteral("原交易编号 %1 与报文 %2 不符").arg(oinfno, omsgid));
    const QList<TJson>& actions = (*message)[QStringLiteral("undo")].Elements();
    for (auto it = actions.crbegin(); it != actions.crend(); ++it)
        RunUndo(C.State, *it);
    message->Set(QStringLiteral("reversed"), TJson::Bool(true));
    return TJson::Object();
}

// The clearing applications of the control: uploaded (1), cancelled (2).
TJson ClearingUpload(TContext& C, const QString& AState)
{
    // Each clrdata row is keyed by apply_id, else by clr_appy_evt_id. Applying may create the row,
    // first in state 0 so that its undo restores 0, while cancelling needs the row to exist. A row
    // already in the target state is refused, and the whole request with it.
    TJson& clearing = Part(C.State, "clearing");
    for (const TJson& row : C.Node("clrdata").Elements()) {
        QString applyID = row[QStringLiteral("apply_id")].Text();
        if (applyID.isEmpty())
            applyID = row[QStringLiteral("clr_appy_evt_id")].Text();
        TJson* c = FindBy(clearing, QStringLiteral("apply_id"), applyID);
        if (!c) {
            if (AState != QLatin1String("1"))
                Refuse(QStringLiteral("清算申请 %1 不存在").arg(applyID));
            TJson added = row;
            added.Set(QStringLiteral("apply_id"), applyID);
            added.Set(QStringLiteral("state"), QStringLiteral("0"));
            c = &clearing.Append(added);
        }
        if ((*c)[QStringLiteral("state")].Text() == AState)
            Refuse(QStringLiteral("清算申请 %1 已%2")
                       .arg(applyID, AState == QLatin1String("1") ? L("申请") : L("撤销")));
        AddUndo(C, Obj({{"do", L("clearing_state")},
                        {"apply_id", applyID},
                        {"state", (*c)[QStringLiteral("state")].Text()}}));
        c->Set(QStringLiteral("state"), AState);
    }
    return TJson::Object();
}

TJson ClearingApply(TContext& C)
{
    return ClearingUpload(C, QStringLiteral("1"));
}
TJson ClearingCancel(TContext& C)
{
    return ClearingUpload(C, QStringLiteral("2"));
}

QString XmlEscape(const QString& AText)
{
    // toHtmlEscaped escapes &, <, > and double quotes, which is enough for element text.
    return AText.toHtmlEscaped();
}

// The XML of a control-local answer: OUTPUT with the fields, or with one "row" element per row.
QString XmlOutput(const QList<QList<std::pair<QString, QString>>>& ARows, bool AWithRows)
{
    // Without rows, only the first row's fields go out, directly inside OUTPUT; with rows, each
    // row is wrapped in its own row element. Worked: two rows of four fields give four fields
    // without rows, and eight fields inside two row elements with them.
    QString x = QStringLiteral("<OUTPUTS><OUTPUT>");
    for (const auto& row : ARows) {
        if (AWithRows)
            x += QStringLiteral("<row>");
        for (const auto& f : row)
            x += QStringLiteral("<%1>%2</%1>").arg(f.first, XmlEscape(f.second));
        if (AWithRows)
            x += QStringLiteral("</row>");
        if (!AWithRows)
            break;
    }
    return x + QStringLiteral("</OUTPUT></OUTPUTS>");
}

// The XML forms 1608 and 1618 read the flat upper-case fields that ParseXmlInput made. A missing
// APPLY_ID row is created only when applying, and a row already in the target state is refused.
// Cancelling answers an empty object. Applying answers, as one JSON string, XML holding a new Q
// number and a zero amount for each of the two fund types.
TJson RemoteClearing(TContext& C, bool AApply)
{
    const QString applyID = C.Input[QStringLiteral("APPLY_ID")].Text();
    const QString unit = C.Input[QStringLiteral("FIXMEDINS_NO")].Text();
    if (unit.isEmpty())
        Refuse(QStringLiteral("定点医药机构编号不能为空"));
    TJson& clearing = Part(C.State, "clearing");
    TJson* c = FindBy(clearing, QStringLiteral("apply_id"), applyID);
    if (!c) {
        if (!AApply)
            Refuse(QStringLiteral("清算申请 %1 不存在").arg(applyID));
        c = &clearing.Append(Obj({{"apply_id", applyID}, {"remote", L("1")}, {"state", L("0")}}));
    }
    const QString target = AApply ? QStringLiteral("1") : QStringLiteral("2");
    if ((*c)[QStringLiteral("state")].Text() == target)
        Refuse(QStringLiteral("清算申请 %1 状态不允许此操作").arg(applyID));
    AddUndo(C, Obj({{"do", L("clearing_state")},
                    {"apply_id", applyID},
                    {"state", (*c)[QStringLiteral("state")].Text()}}));
    c->Set(QStringLiteral("state"), target);
    // The operator's name from the request is kept on the row.
    c->Set(QStringLiteral("opter_name"), C.Input[QStringLiteral("OPTER_NAME")].Text());
    if (!AApply)
        return TJson::Object();
    // Values without rows unless the fault plan asks for rows.
    const bool withRows = C.Fault && C.Fault->Kind == TGYBFaultKind::XmlRows;
    const QString evt = NextNumber(C.State, QStringLiteral("Q"));
    QList<QList<std::pair<QString, QString>>> out{
        {{QStringLiteral("CLR_APPY_EVT_ID"), evt},
         {QStringLiteral("APPLY_ID"), applyID},
         {QStringLiteral("FUND_PAY_TYPE"), QStringLiteral("310100")},
         {QStringLiteral("CLR_AMT"), QStringLiteral("0.00")}},
        {{QStringLiteral("CLR_APPY_EVT_ID"), evt},
         {QStringLiteral("APPLY_ID"), applyID},
         {QStringLiteral("FUND_PAY_TYPE"), QStringLiteral("390100")},
         {QStringLiteral("CLR_AMT"), QStringLiteral("0.00")}}};
    return TJson::String(XmlOutput(out, withRows));
}

TJson RemoteClearingApply(TContext& C)
{
    return RemoteClearing(C, true);
}
TJson RemoteClearingCancel(TContext& C)
{
    return RemoteClearing(C, false);
}

// A paged answer: the paging members, then the page's rows under "data".
TJson Paged(const QList<TJson>& ARows, const TJson& AIn)
{
    // Worked: 7 rows with page_size 3 and page_num 3 give pages 3, start 6, one row, startRow 7
    // and endRow 7. A missing or non-numeric size or page reads as 0 and is raised to 1. A page
    // past the end has no rows and startRow 0, while endRow equals start.
    const int size = std::max(1, AIn[QStringLiteral("page_size")].Text().toInt());
    const int page = std::max(1, AIn[QStringLiteral("page_num")].Text().toInt());
    const int total = static_cast<int>(ARows.size());
    const int pages = (total + size - 1) / size;
    const int start = (page - 1) * size;
    TJson data = TJson::Array();
    for (int i = start; i < std::min(total, start + size); ++i)
        data.Append(ARows[i]);
    auto num = [](int n) { return TJson::Number(QString::number(n)); };
    TJson out = TJson::Object();
    out.Set(QStringLiteral("pageNum"), num(page));
    out.Set(QStringLiteral("pageSize"), num(size));
    out.Set(QStringLiteral("size"), num(static_cast<int>(data.Count())));
    out.Set(QStringLiteral("startRow"), num(data.Count() ? start + 1 : 0));
    out.Set(QStringLiteral("endRow"), num(static_cast<int>(start + data.Count())));
    out.Set(QStringLiteral("pages"), num(pages));
    out.Set(QStringLiteral("recordCounts"), num(total));
    out.Set(QStringLiteral("data"), data);
    return out;
}

TJson CatalogueDownload(TContext& C)
{
    // Pages the stored catalogue by the data node's page_num and page_size.
    return Paged(Part(C.State, "catalogue").Elements(), C.Node("data"));
}

TJson MatchDownload(TContext& C)
{
    return Paged(Part(C.State, "matches").Elements(), C.Node("data"));
}

// Each row needs both codes, and a match is stored under the institution's own code. A new match
// is refused while the first stored match for that code is valid. Each new row gets a remove_row
// undo keyed by the code, which on reversal removes every row holding that code.
TJson MatchUpload(TContext& C)
{
    TJson& matches = Part(C.State, "matches");
    for (const TJson& row : C.Node("data").Elements()) {
        const QString own = row[QStringLiteral("fixmedins_hilist_id")].Text();
        if (own.isEmpty() || row[QStringLiteral("med_list_codg")].Text().isEmpty())
            Refuse(QStringLiteral("目录对照缺少医药机构目录编码或医保目录编码"));
        if (TJson* m = FindBy(matches, QStringLiteral("medins_list_codg"), own);
            m && (*m)[QStringLiteral("vali_flag")].Text() == QLatin1String("1"))
            Refuse(QStringLiteral("医药机构目录 %1 已对照").arg(own));
        TJson m = Obj({{"medins_list_codg", own},
                       {"medins_list_name", row[QStringLiteral("fixmedins_hilist_name")].Text()},
                       {"med_list_codg", row[QStringLiteral("med_list_codg")].Text()},
                       {"list_type", row[QStringLiteral("list_type")].Text()},
                       {"vali_flag", L("1")},
                       {"updt_time", Now()}});
        matches.Append(m);
        AddUndo(C, Obj({{"do", L("remove_row")},
                        {"part", L("matches")},
                        {"field", L("medins_list_codg")},
                        {"value", own}}));
    }
    return TJson::Object();
}

// Sets vali_flag to 0 on the first stored match for the code; the row stays, and a later upload of
// the code can add a new match.
TJson MatchCancel(TContext& C)
{
    const TJson& in = C.Node("data");
    const QString own = in[QStringLiteral("fixmedins_hilist_id")].Text();
    TJson* m = FindBy(Part(C.State, "matches"), QStringLiteral("medins_list_codg"), own);
    if (!m || (*m)[QStringLiteral("vali_flag")].Text() != QLatin1String("1"))
        Refuse(QStringLiteral("医药机构目录 %1 没有有效的对照").arg(own));
    m->Set(QStringLiteral("vali_flag"), QStringLiteral("0"));
    return TJson::Object();
}

TJson DepartmentUpload(TContext& C)
{
    // Department codes must be non-empty and unique; rows are stored as they were sent.
    TJson& depts = Part(C.State, "departments");
    for (const TJson& row : C.Node("deptinfo").Elements()) {
        const QString code = row[QStringLiteral("hosp_dept_codg")].Text();
        if (code.isEmpty())
            Refuse(QStringLiteral("医院科室编码不能为空"));
        if (FindBy(depts, QStringLiteral("hosp_dept_codg"), code))
            Refuse(QStringLiteral("科室 %1 已上传").arg(code));
        depts.Append(row);
        AddUndo(C, Obj({{"do", L("remove_row")},
                        {"part", L("departments")},
                        {"field", L("hosp_dept_codg")},
                        {"value", code}}));
    }
    return TJson::Object();
}

TJson DictionaryDownload(TContext& C)
{
    // An empty type returns every dictionary row.
    const QString type = C.Node("data")[QStringLiteral("type")].Text();
    TJson rows = TJson::Array();
    for (const TJson& r : Part(C.State, "dictionaries").Elements())
        if (type.isEmpty() || r[QStringLiteral("type")].Text() == type)
            rows.Append(r);
    TJson out = TJson::Object();
    out.Set(QStringLiteral("list"), rows);
    return out;
}

// A request carrying fsDownloadIn is taken as the download of a file found earlier and answered
// with an empty object. Otherwise a new F number is answered with the filename asked for.
TJson FileQuery(TContext& C)
{
    if (!C.Node("fsDownloadIn").IsNull()) // the download of a file found before
        return TJson::Object();
    TJson out = TJson::Object();
    out.Set(QStringLiteral("data"), Obj({{"file_qury_no", NextNumber(C.State, QStringLiteral("F"))},
                                         {"filename", C.Node("data")[QStringLiteral("filename")].Text()},
                                         {"dld_endtime", Now()}}));
    return out;
}

// 5262 (local) and 5267 (other places): settlements in the period, paged as "page_info" and "result".
TJson SettlementQuery(TContext& C, bool ARemote)
{
    const TJson& in = C.Node("data");
    const QString from = in[QStringLiteral("q_begntime")].Text();
    const QString to = in[QStringLiteral("q_endtime")].Text();
    QList<TJson> rows;
    for (const TJson& s : Part(C.State, "settlements").Elements()) {
        const QString time = s[QStringLiteral("setl_time")].Text();
        // setl_time and the bounds are compared as text, which orders correctly in the yyyy-MM-dd
        // HH:mm:ss layout, and empty bounds are open. Rows with remote 1 answer 5267 only; all
        // others answer 5262.
        if ((!from.isEmpty() && time < from) || (!to.isEmpty() && time > to) ||
            (s[QStringLiteral("remote")].Text() == QLatin1String("1")) != ARemote)
            continue;
        // lines and kind are internal and are left out of the copies answered.
        TJson r = s;
        r.Remove(QStringLiteral("lines"));
        r.Remove(QStringLiteral("kind"));
        rows << r;
    }
    // Paged's members are renamed into page_info, and its data becomes result.
    const TJson paged = Paged(rows, in);
    TJson info = TJson::Object();
    info.Set(QStringLiteral("page_num"), paged[QStringLiteral("pageNum")]);
    info.Set(QStringLiteral("page_size"), paged[QStringLiteral("pageSize")]);
    info.Set(QStringLiteral("record_counts"), paged[QStringLiteral("recordCounts")]);
    info.Set(QStringLiteral("pages"), paged[QStringLiteral("pages")]);
    TJson out = TJson::Object();
    out.Set(QStringLiteral("page_info"), info);
    out.Set(QStringLiteral("result"), paged[QStringLiteral("data")]);
    return out;
}

TJson LocalSettlements(TContext& C)
{
    return SettlementQuery(C, false);
}
TJson RemoteSettlements(TContext& C)
{
    return SettlementQuery(C, true);
}

// 4101: a settlement list; "setlinfo" carries the settlement's ID, the answer a list number.
TJson SettlementList(TContext& C)
{
    // Needs a settlement in state 1 that has no list yet. The whole request input is stored with
    // the list, and the undo removes lists by setl_id.
    const TJson& info = C.Node("setlinfo");
    const QString setlID = info[QStringLiteral("setl_id")].Text();
    TJson* setl = FindBy(Part(C.State, "settlements"), QStringLiteral("setl_id"), setlID);
    if (!setl || (*setl)[QStringLiteral("state")].Text() != QLatin1String("1"))
        Refuse(QStringLiteral("结算ID %1 不存在或已撤销").arg(setlID));
    TJson& lists = Part(C.State, "setllists");
    if (FindBy(lists, QStringLiteral("setl_id"), setlID))
        Refuse(QStringLiteral("结算ID %1 的结算清单已上传").arg(setlID));
    const QString listID = NextNumber(C.State, QStringLiteral("L"));
    TJson row = Obj({{"setl_list_id", listID},
                     {"setl_id", setlID},
                     {"psn_no", (*setl)[QStringLiteral("psn_no")].Text()}});
    row.Set(QStringLiteral("input"), C.Input);
    lists.Append(row);
    AddUndo(
        C,
        Obj({{"do", L("remove_row")}, {"part", L("setllists")}, {"field", L("setl_id")}, {"value", setlID}}));
    TJson out = TJson::Object();
    out.Set(QStringLiteral("data"), Obj({{"setl_list_id", listID}}));
    return out;
}

using THandler = TJson (*)(TContext&);

// Maps each transaction number to its handler. value() gives a null pointer for a number not
// listed, which Process refuses. YH03, YH04 and 3205a answer an empty object.
const QHash<QString, THandler>& Handlers()
{
    static const QHash<QString, THandler> table{
        {QStringLiteral("9001"), SignIn},
        {QStringLiteral("9002"), SignOut},
        {QStringLiteral("YH04"), Nothing},
        {QStringLiteral("YH03"), Nothing},
        {QStringLiteral("1101"), ReadPerson},
        {QStringLiteral("2601"), Reversal},
        {QStringLiteral("5301"), ChronicRegistrations},
        {QStringLiteral("2001"), Entitlement},
        {QStringLiteral("5201"), VisitQuery},
        {QStringLiteral("5303"), InHospitalQuery},
        {QStringLiteral("1201"), InstitutionQuery},
        {QStringLiteral("2201"), ClinRegister},
        {QStringLiteral("2202"), ClinRegCancel},
        {QStringLiteral("2203"), ClinVisitUpload},
        {QStringLiteral("2204"), ClinUploadFees},
        {QStringLiteral("2205"), ClinFeeDetailCancel},
        {QStringLiteral("2206"), ClinPreSettle},
        {QStringLiteral("2207"), ClinSettle},
        {QStringLiteral("2208"), ClinSettleCancel},
        {QStringLiteral("2301"), HospUploadFees},
        {QStringLiteral("2302"), HospFeeDetailCancel},
        {QStringLiteral("2303"), HospPreSettle},
        {QStringLiteral("2304"), HospSettle},
        {QStringLiteral("2305"), HospSettleCancel},
        {QStringLiteral("2401"), HospRegister},
        {QStringLiteral("2402"), Discharge},
        {QStringLiteral("2404"), HospRegCancel},
        {QStringLiteral("2405"), DischargeCancel},
        {QStringLiteral("3202a"), ClearingApply},
        {QStringLiteral("3204a"), ClearingCancel},
        {QStringLiteral("3205a"), Nothing},
        {QStringLiteral("1608"), RemoteClearingApply},
        {QStringLiteral("1618"), RemoteClearingCancel},
        {QStringLiteral("1312a"), CatalogueDownload},
        {QStringLiteral("1317"), MatchDownload},
        {QStringLiteral("3301"), MatchUpload},
        {QStringLiteral("3302"), MatchCancel},
        {QStringLiteral("3401"), DepartmentUpload},
        {QStringLiteral("1901"), DictionaryDownload},
        {QStringLiteral("1309"), FileQuery},
        {QStringLiteral("5262"), LocalSettlements},
        {QStringLiteral("5267"), RemoteSettlements},
        {QStringLiteral("4101"), SettlementList},
    };
    return table;
}

// Handled by the control itself: no sign-in needed.
bool IsControlLocal(const QString& AInfNo)
{
    // Process skips the sign-in check for these numbers and for 9001.
    static const QStringList local{QStringLiteral("YH03"),  QStringLiteral("YH04"),  QStringLiteral("3202a"),
                                   QStringLiteral("3204a"), QStringLiteral("3205a"), QStringLiteral("1608"),
                                   QStringLiteral("1618")};
    return local.contains(AInfNo);
}

bool IsXmlForm(const QString& AInfNo)
{
    // These numbers carry an XML string in input instead of an object.
    return AInfNo == QLatin1String("1608") || AInfNo == QLatin1String("1618");
}

// The fields of "<DATA><INPUTS><INPUT>..." as one flat object.
TJson ParseXmlInput(const QString& AXml)
{
    // Depth counts open elements: the first three levels (DATA, INPUTS, INPUT, whatever their
    // names) are 1 to 3, and each element at depth 4 becomes a member holding its text.
    // readElementText consumes that element's end tag, so the depth is lowered by hand there. An
    // element with children at depth 4 makes readElementText report an error, and any parse error
    // refuses the call.
    TJson fields = TJson::Object();
    QXmlStreamReader x(AXml);
    int depth = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++depth;
            if (depth == 4)
                fields.Set(x.name().toString(), x.readElementText()), --depth;
        } else if (x.isEndElement())
            --depth;
    }
    if (x.hasError())
        Refuse(QStringLiteral("XML 入参格式错误：%1").arg(x.errorString()));
    return fields;
}

// infcode is a JSON number: 0 for success, -1 for a refusal and a positive code for a decline. A
// null AErrMsg gives a null err_msg, while an empty one gives an empty string.
TJson ReplyEnvelope(const QString& AInfCode, const QString& AErrMsg, const QString& AMsgID)
{
    TJson r = TJson::Object();
    r.Set(QStringLiteral("infcode"), TJson::Number(AInfCode));
    r.Set(QStringLiteral("inf_refmsgid"), AMsgID);
    r.Set(QStringLiteral("refmsg_time"),
          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")));
    r.Set(QStringLiteral("respond_time"),
          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")));
    r.Set(QStringLiteral("err_msg"), AErrMsg.isNull() ? TJson() : TJson::String(AErrMsg));
    r.Set(QStringLiteral("warn_msg"), TJson());
    r.Set(QStringLiteral("cainfo"), TJson());
    r.Set(QStringLiteral("signtype"), TJson());
    return r;
}

} // namespace

// Starts from DemoState. A state file that is missing, unreadable or blank leaves the demo data,
// while text that is not a JSON object throws, so a damaged file is never replaced by a fresh
// demo. An empty file name keeps the state in memory only.
TGYBPlatform::TGYBPlatform(QString AStateFile) : m_stateFile(std::move(AStateFile))
{
    m_state = DemoState();
    if (!m_stateFile.isEmpty()) {
        QFile f(m_stateFile);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray text = f.readAll();
            if (!text.trimmed().isEmpty()) {
                TJson loaded = TJson::Parse(text); // a damaged state file is an error, not a fresh platform
                if (!loaded.IsObject())
                    throw rtl::EJsonError(
                        QStringLiteral("医保平台模拟状态文件 %1 不是 JSON 对象").arg(m_stateFile));
                m_state = std::move(loaded);
            }
        }
    }
    // Process, Reversal and Call dereference the messages member directly, so it is created here
    // when a state file lacks it.
    if (!m_state.Has(QStringLiteral("messages")))
        m_state.Set(QStringLiteral("messages"), TJson::Object());
}

// The platform's initial data: serial 0, the card in the reader, five demo persons, empty parts
// for everything a transaction adds, a small catalogue, two institutions and a few dictionary
// rows.
rtl::TJson TGYBPlatform::DemoState()
{
    TJson s = TJson::Object();
    s.Set(QStringLiteral("serial"), TJson::Number(QStringLiteral("0")));
    // The card in the reader when a reading names nobody: 陶涛's.
    s.Set(QStringLiteral("card"), QStringLiteral("110101128007128008"));
    // The server's demo database holds the same persons (docs/gyb.md, "Demo persons"): each is
    // a demo patient, certno the patient's IDCode.
    TJson persons = TJson::Array();
    // Two insurance rows (a card reading asks which) and one chronic disease.
    persons.Append(Person({"42010000000000000011",
                           "张伟",
                           "1",
                           "1981-01-01",
                           "45",
                           "110101198101010011",
                           {InsuRow("310", "420100", "1101", "1200.00", "2004-03-01", "演示科技有限公司"),
                            InsuRow("390", "420102", "1501", "0.00", "2019-01-01", "")},
                           {},
                           {OpspRow("M01600", "高血压", "2023-06-01")}}));
    persons.Append(Person({"42010000000000000022",
                           "王芳",
                           "2",
                           "1994-02-02",
                           "32",
                           "110101199402020022",
                           {InsuRow("310", "420100", "1101", "800.00", "2016-07-01", "武汉市商业银行")},
                           {},
                           {}}));
    persons.Append(Person({"42010000000000000023",
                           "李娜",
                           "2",
                           "1998-03-03",
                           "28",
                           "110101199803030023",
                           {InsuRow("390", "420100", "1501", "0.00", "2016-01-01", "")},
                           {},
                           {OpspRow("M01600", "高血压", "2025-01-01")}}));
    // Retired: an identity row and two chronic diseases.
    persons.Append(
        Person({"42010000000000000020",
                "吴霞",
                "2",
                "1960-10-10",
                "66",
                "110101196010100020",
                {InsuRow("310", "420100", "1201", "2500.00", "1985-09-01", "武汉市纺织厂")},
                {IdetRow("2101", "1", "退休人员", "2020-06-01 00:00:00", "2099-12-31 23:59:59")},
                {OpspRow("M01600", "高血压", "2022-05-01"), OpspRow("M03900", "糖尿病", "2022-05-01")}}));
    // The insured inpatient (stay 2026000018, her card in the reader).
    persons.Append(
        Person({"42010000000000000018",
                "陶涛",
                "2",
                "1952-08-07",
                "74",
                "110101128007128008",
                {InsuRow("310", "420100", "1201", "3600.00", "1995-07-01", "武汉市第一纺织厂")},
                {IdetRow("2301", "1", "低保对象", "2020-01-01 00:00:00", "2099-12-31 23:59:59")},
                {OpspRow("M03900", "糖尿病", "2021-03-01"), OpspRow("M01600", "高血压", "2021-03-01")}}));
    s.Set(QStringLiteral("persons"), persons);
    // Every part a handler appends to exists from the start, although Part would also create it.
    for (const char* part :
         {"signins", "visits", "uploads", "settlements", "matches", "departments", "clearing", "setllists"})
        s.Set(L(part), TJson::Array());
    TJson catalogue = TJson::Array();
    const std::pair<const char*, const char*> items[] = {
        {"XC09AAK045A001010101445", "卡托普利片"},       {"XS01EDM010B002010101066", "美托洛尔片"},
        {"001201000010000-120100001", "普通门诊诊查费"}, {"002501000010000-250101001", "血常规"},
        {"002501000020000-250102001", "尿常规"},         {"002301000010000-230101001", "胸部X线摄影"},
        {"001101000010000-110200001", "床位费"}};
    // All catalogue rows share the valid flag and the update time; 1312a pages them.
    for (const auto& it : items)
        catalogue.Append(Obj({{"hilist_code", L(it.first)},
                              {"hilist_name", L(it.second)},
                              {"vali_flag", L("1")},
                              {"updt_time", L("2026-01-01 00:00:00")}}));
    s.Set(QStringLiteral("catalogue"), catalogue);
    TJson institutions = TJson::Array();
    institutions.Append(Obj({{"fixmedins_code", L("H42010000001")},
                             {"fixmedins_name", L("武汉市第一医院")},
                             {"fixmedins_type", L("1")}}));
    institutions.Append(Obj({{"fixmedins_code", L("H42010000002")},
                             {"fixmedins_name", L("武汉市中心医院")},
                             {"fixmedins_type", L("1")}}));
    s.Set(QStringLiteral("institutions"), institutions);
    TJson dictionaries = TJson::Array();
    dictionaries.Append(
        Obj({{"type", L("insutype")}, {"value", L("310")}, {"label", L("职工基本医疗保险")}}));
    dictionaries.Append(
        Obj({{"type", L("insutype")}, {"value", L("390")}, {"label", L("城乡居民基本医疗保险")}}));
    dictionaries.Append(Obj({{"type", L("med_type")}, {"value", L("11")}, {"label", L("普通门诊")}}));
    dictionaries.Append(Obj({{"type", L("med_type")}, {"value", L("14")}, {"label", L("门诊慢特病")}}));
    dictionaries.Append(Obj({{"type", L("med_type")}, {"value", L("21")}, {"label", L("普通住院")}}));
    s.Set(QStringLiteral("dictionaries"), dictionaries);
    s.Set(QStringLiteral("messages"), TJson::Object());
    return s;
}

// Faults queue per transaction number in the order they were added; TakeFault hands out the head
// of the queue.
void TGYBPlatform::AddFault(const QString& AInfNo, TGYBFault AFault)
{
    m_faults[AInfNo].append(AFault);
}

void TGYBPlatform::ClearFaults()
{
    m_faults.clear();
}

// Copies the head fault out and counts its Times down, removing it at zero or below. Worked: a
// fault with Times 2 serves the next two calls of that number, and Times 0 or a negative value
// still serves one.
bool TGYBPlatform::TakeFault(const QString& AInfNo, TGYBFault& AFault)
{
    auto it = m_faults.find(AInfNo);
    if (it == m_faults.end() || it->isEmpty())
        return false;
    TGYBFault& head = it->first();
    AFault = head;
    if (--head.Times <= 0)
        it->removeFirst();
    return true;
}

// The reply text stored for a msgid, whether the message was processed or refused; Call treats an
// empty text as no stored reply.
QString TGYBPlatform::StoredReply(const QString& AMsgID) const
{
    return m_state[QStringLiteral("messages")][AMsgID][QStringLiteral("reply")].Text();
}

// True once 2601 has replayed the message's undo actions.
bool TGYBPlatform::IsReversed(const QString& AMsgID) const
{
    return m_state[QStringLiteral("messages")][AMsgID][QStringLiteral("reversed")].Text() ==
           QLatin1String("true");
}

// Does nothing without a state file. QSaveFile writes to a temporary file and replaces the state
// file only on commit, so a failed write, which throws, leaves the previous state in place.
void TGYBPlatform::Save() const
{
    if (m_stateFile.isEmpty())
        return;
    QSaveFile f(m_stateFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_state.ToUtf8()) < 0 || !f.commit())
        throw rtl::EInOutError(QStringLiteral("医保平台模拟状态文件 %1 写入失败").arg(m_stateFile));
}

// Checks the envelope: infno must match AInfNo, msgid must not be empty, and sign_no must be
// active unless the number is 9001 or control-local. It runs the handler on a copy of the state
// and keeps the copy only when the handler returns. The success reply is stored under msgid with
// the collected undo actions, data's psn_no and the time, for resends and 2601.
rtl::TJson TGYBPlatform::Process(const QString& AInfNo, const rtl::TJson& ARequest, const TGYBFault* AFault)
{
    const QString msgid = ARequest[QStringLiteral("msgid")].Text();
    TJson undo = TJson::Array();
    // XML forms are parsed first, so malformed XML is refused before the envelope checks run.
    TJson input = IsXmlForm(AInfNo) ? ParseXmlInput(ARequest[QStringLiteral("input")].Text())
                                    : ARequest[QStringLiteral("input")];
    if (ARequest[QStringLiteral("infno")].Text() != AInfNo)
        Refuse(QStringLiteral("交易编号 %1 与报文的 infno %2 不符")
                   .arg(AInfNo, ARequest[QStringLiteral("infno")].Text()));
    if (msgid.isEmpty())
        Refuse(QStringLiteral("报文ID（msgid）不能为空"));
    if (AInfNo != QLatin1String("9001") && !IsControlLocal(AInfNo)) {
        const TJson* row = FindBy(Part(m_state, "signins"), QStringLiteral("sign_no"),
                                  ARequest[QStringLiteral("sign_no")].Text());
        if (!row || (*row)[QStringLiteral("login_sign")].Text() != QLatin1String("1"))
            Refuse(QStringLiteral("签到编号 %1 无效，请重新签到")
                       .arg(ARequest[QStringLiteral("sign_no")].Text()));
    }
    const THandler handler = Handlers().value(AInfNo);
    if (!handler)
        Refuse(QStringLiteral("交易编号 %1 不存在").arg(AInfNo));
    // Runs on a copy: a refusal half way leaves the state as it was.
    TJson state = m_state;
    TContext context{AInfNo, state, ARequest, input, undo, AFault};
    TJson output = handler(context);
    m_state = std::move(state);
    TJson reply = ReplyEnvelope(QStringLiteral("0"), QString(), msgid);
    reply.Set(QStringLiteral("output"), output);
    TJson stored = TJson::Object();
    stored.Set(QStringLiteral("infno"), AInfNo);
    stored.Set(QStringLiteral("psn_no"), input[QStringLiteral("data")][QStringLiteral("psn_no")].Text());
    stored.Set(QStringLiteral("time"), Now());
    stored.Set(QStringLiteral("reply"), reply.ToString());
    stored.Set(QStringLiteral("undo"), undo);
    // Call answers any msgid with a stored reply without calling Process, so this entry is the
    // first one for its msgid.
    m_state.Find(QStringLiteral("messages"))->Set(msgid, stored);
    return reply;
}

// Handles one control call, in order: log it, take a fault, answer the faults that need no
// processing, parse the input, and answer a planned refusal or decline. Then it answers a repeated
// msgid from the store, or else processes and saves, and finally lets the fault reshape the text.
// Every processed or refused message is saved before the fault can lose or alter its reply.
QString TGYBPlatform::Call(const QString& AInfNo, const QString& AInput)
{
    // Each call is logged with its input. Output is filled at the end and stays empty for
    // EmptyReply and Raise.
    m_calls.append({AInfNo, AInput, QString()});
    TGYBFault fault;
    const bool faulty = TakeFault(AInfNo, fault);
    const TGYBFault* f = faulty ? &fault : nullptr;
    // EmptyReply and Raise return before anything is parsed or stored.
    if (f && f->Kind == TGYBFaultKind::EmptyReply)
        return QString();
    if (f && f->Kind == TGYBFaultKind::Raise)
        throw os::EOleError(QStringLiteral("医保控件调用失败：与医保中心的连接已断开"));

    QString replyText;
    TJson request;
    // Unparseable input becomes a -1 reply without a msgid. request stays unparsed, so nothing is
    // processed, stored or saved.
    try {
        request = TJson::Parse(AInput);
    } catch (const rtl::EJsonError& e) {
        replyText = ReplyEnvelope(QStringLiteral("-1"),
                                  QStringLiteral("入参不是有效的JSON：%1").arg(e.Message()), QString())
                        .ToString();
    }
    const QString msgid = request[QStringLiteral("msgid")].Text();
    // Refuse and Decline answer without running or storing the transaction, so a resend with the
    // same msgid is processed normally once the fault is used up. Worked: Decline with Code 0
    // answers infcode 1, and Refuse always answers -1.
    if (replyText.isEmpty() && f && (f->Kind == TGYBFaultKind::Refuse || f->Kind == TGYBFaultKind::Decline)) {
        const bool refuse = f->Kind == TGYBFaultKind::Refuse;
        const QString text = f->Text.isEmpty() ? (refuse ? QStringLiteral("医保中心业务处理失败")
                                                         : QStringLiteral("医保中心提示：业务未办理"))
                                               : f->Text;
        replyText =
            ReplyEnvelope(refuse ? QStringLiteral("-1") : QString::number(std::max(1, f->Code)), text, msgid)
                .ToString();
    }
    if (replyText.isEmpty()) {
        // A resend of a stored msgid gets the exact reply text again, refusals included; nothing
        // runs twice and nothing is saved.
        const QString stored = msgid.isEmpty() ? QString() : StoredReply(msgid);
        if (!stored.isEmpty())
            replyText = stored; // the same message again: its answer, nothing runs twice
        else {
            try {
                replyText = Process(AInfNo, request, f).ToString();
            } catch (const TRefusal& r) {
                TJson reply = ReplyEnvelope(QStringLiteral("-1"), r.Message, msgid);
                replyText = reply.ToString();
                // A refusal without a msgid is answered but not stored.
                if (!msgid.isEmpty()) {
                    TJson stored = TJson::Object();
                    stored.Set(QStringLiteral("infno"), AInfNo);
                    stored.Set(QStringLiteral("time"), Now());
                    stored.Set(QStringLiteral("reply"), replyText);
                    stored.Set(QStringLiteral("undo"), TJson::Array());
                    m_state.Find(QStringLiteral("messages"))->Set(msgid, stored);
                }
            }
            // Saved whether the transaction succeeded or was refused.
            Save();
        }
    }
    if (f) {
        switch (f->Kind) {
        // ReplyLost: the message is processed and saved, but the caller gets nothing back, so a
        // resend with the same msgid finds the stored reply.
        case TGYBFaultKind::ReplyLost:
            return QString();
        // TextAround: the reply, without its output, wrapped in surrounding text.
        case TGYBFaultKind::TextAround: {
            TJson flat = TJson::Parse(replyText);
            flat.Remove(QStringLiteral("output"));
            replyText = QStringLiteral("医保中心返回：") + flat.ToString() + QStringLiteral("（处理完毕）");
            break;
        }
        // OzyFrame: warn_msg moves to right after infcode, and its placeholder is replaced after
        // serialising, so the text inside it keeps unescaped quotes.
        case TGYBFaultKind::OzyFrame: {
            TJson reply = TJson::Parse(replyText);
            TJson framed = TJson::Object();
            for (const TJson::TMember& m : reply.Members()) {
                if (m.first == QLatin1String("warn_msg"))
                    continue; // set right after infcode, holding the frame
                framed.Set(m.first, m.second);
                if (m.first == QLatin1String("infcode"))
                    framed.Set(QStringLiteral("warn_msg"), QStringLiteral("@FRAME@"));
            }
            replyText = framed.ToString().replace(
                QStringLiteral("\"@FRAME@\""), QStringLiteral("\"OZY入参：{\"infno\":\"%1\"}\"").arg(AInfNo));
            break;
        }
        // MissingPaging: drops pages, or the member named by Text, from output.
        case TGYBFaultKind::MissingPaging: {
            TJson reply = TJson::Parse(replyText);
            if (TJson* out = reply.Find(QStringLiteral("output")))
                out->Remove(f->Text.isEmpty() ? QStringLiteral("pages") : f->Text);
            replyText = reply.ToString();
            break;
        }
        default:
            break;
        }
    }
    // Records the text actually returned, after the fault's changes.
    m_calls.last().Output = replyText;
    return replyText;
}

// Text with any character above 0xFF is taken as already decoded. Otherwise each character is one
// byte, and the bytes are decoded as GBK; pure ASCII comes out unchanged either way.
QString DecodeGYBControlText(const QString& AText)
{
    for (const QChar c : AText)
        if (c.unicode() > 0xFF)
            return AText;
    return rtl::FromGBK(AText.toLatin1());
}

void RegisterGYBControl(os::TAutomationRegistry& ARegistry, std::shared_ptr<TGYBPlatform> APlatform)
{
    // The factory makes a new dispatch object each time it runs, and all of them share APlatform.
    ARegistry.Register(GYBControlProgID, [APlatform] {
        auto control = std::make_shared<os::TAutomationDispatch>(GYBControlProgID);
        // yh_hb_call takes InfNo, Input and Output, and the reply goes into the third argument.
        // When it returns at all, it returns 0, so a business failure shows only as the infcode
        // inside the reply.
        control->AddMethod(QStringLiteral("yh_hb_call"), [APlatform](QStringList& AArgs) -> QVariant {
            if (AArgs.size() != 3)
                throw os::EOleError(QStringLiteral("yh_hb_call 需要 3 个参数（InfNo, Input, Output）"));
            AArgs[2] = APlatform->Call(DecodeGYBControlText(AArgs[0]), DecodeGYBControlText(AArgs[1]));
            return QVariant(0);
        });
        return std::static_pointer_cast<os::TAutomationObject>(control);
    });
}

namespace {

// Weak, so it tells which platform is installed without keeping that platform alive.
std::weak_ptr<TGYBPlatform>& Installed()
{
    static std::weak_ptr<TGYBPlatform> installed;
    return installed;
}

} // namespace

// Installs only when Simulator is true in section GYB; otherwise it returns null and registers
// nothing. A relative SimulatorState is resolved against the ini file's folder, and an empty one
// keeps the state in memory.
std::shared_ptr<TGYBPlatform> InstallGYBSimulator(const rtl::TIniFile* AConfig)
{
    if (!AConfig || !AConfig->ReadBool(QStringLiteral("GYB"), QStringLiteral("Simulator"), false))
        return nullptr;
    QString file = AConfig->ReadString(QStringLiteral("GYB"), QStringLiteral("SimulatorState"), QString());
    if (!file.isEmpty() && QFileInfo(file).isRelative())
        file = QFileInfo(AConfig->FileName()).absoluteDir().filePath(file);
    auto platform = std::make_shared<TGYBPlatform>(file);
    RegisterGYBControl(os::AutomationRegistry(), platform);
    Installed() = platform;
    return platform;
}

// Unregisters only when APlatform is the platform installed last, so removing an older platform
// leaves a newer one registered.
void RemoveGYBSimulator(const std::shared_ptr<TGYBPlatform>& APlatform)
{
    if (APlatform && Installed().lock() == APlatform) {
        os::AutomationRegistry().Unregister(GYBControlProgID);
        Installed().reset();
    }
}
