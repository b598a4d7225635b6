/*
 * Loads and edits prescription headers and their lines for the registration set by SetClinID. Each
 * line set follows its master header: MasterRecipeID filters Open, and a master scroll reopens it.
 * Only a header's maker may add or change its lines, and only on prescription types below "20";
 * deletion also allows an admin. When the service offers the smart audit and the header's
 * YBExtendSign is above 0, each post or delete of a line first runs a stored check and then the
 * audit. A post or delete that has reached the server re-reads the header.
 */
#include "client/OzyClient_Clinic/core/ClinData.h"

#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>

using namespace clindata;
using Op = TDABinaryOperator;

namespace {

// Types below "20" are prescriptions, higher ones application forms.
bool IsRecipeTypeID(const QString& ARecTypeID)
{
    // This is a text comparison, not a numeric one: "11" and "105" come before "20", but "3" comes
    // after it and counts as a form.
    return ARecTypeID.compare(QStringLiteral("20")) < 0;
}

IZNSHClinAudit* SmartAudit()
{
    // Returns null when no service exists; callers test the result or check it first through
    // UnderAudit.
    return OzyClinService ? OzyClinService->ZNSHClinAudit : nullptr;
}

TOzyClinService* ClinService()
{
    if (!OzyClinService)
        throw rtl::Exception(QStringLiteral("没有找到数据服务:%1").arg(ClinicServiceName));
    return OzyClinService;
}

} // namespace

// Prescription headers -----------------------------------------------------------------------

TcdRecMaster::TcdRecMaster(QObject* AOwner, const QString& ALogicalName)
    : TCustomData(AOwner, OzyConnection, ClinicServiceName, ALogicalName)
{
}

void TcdRecMaster::SetClinID(const QString& AClinID)
{
    m_clinID = AClinID;
    // Reloads at once, so the header list follows the new registration.
    Refresh();
}

QString TcdRecMaster::RecTypeID()
{
    return AsString(QStringLiteral("RecTypeID"));
}

QString TcdRecMaster::CountOpID()
{
    return AsString(QStringLiteral("CountOpID"));
}

bool TcdRecMaster::IsMedicineRecipe()
{
    const QString type = RecTypeID();
    // Both prefixes count as medicine, and "11" is herbal as well, so every herbal recipe is also
    // a medicine recipe.
    return type.startsWith(QStringLiteral("10")) || type.startsWith(QStringLiteral("11"));
}

bool TcdRecMaster::IsHerbalRecipe()
{
    return RecTypeID().startsWith(QStringLiteral("11"));
}

bool TcdRecMaster::IsRecipeType()
{
    return IsRecipeTypeID(RecTypeID());
}

void TcdRecMaster::SetCheckSign(int ACheckSign)
{
    // CheckSign is written without logging the change; this is the only header edit, because
    // CanEdit is false.
    EditWithNoLogChanges({QStringLiteral("CheckSign")}, {ACheckSign});
}

void TcdRecMaster::Open()
{
    // Built here and opened with OpenTable: OpenByParam and OpenByList would come back to Open.
    da::TDADataTable* t = Table();
    if (t->Params().Count() > 0) {
        Close();
        SetParamValue(QStringLiteral("OfficeID"), UserOfficeID());
        SetParamValue(QStringLiteral("OpID"), UserID());
        SetParamValue(QStringLiteral("QueryFlag"), m_queryFlag);
        SetParamValue(QStringLiteral("ClinID"), m_clinID);
    } else {
        // Without parameters the filter is built here, and RecSign 0 limits the list to headers
        // with that sign.
        BuildDynamicWhere({QStringLiteral("ClinID"), QStringLiteral("RecSign")}, {m_clinID, 0},
                          {Op::dboEqual, Op::dboEqual}, {Op::dboAnd});
    }
    OpenTable();
}

bool TcdRecMaster::CanEdit()
{
    return false;
}

bool TcdRecMaster::CanInsert()
{
    // A header cannot be added before SetClinID has given a registration.
    return !m_clinID.isEmpty() && TCustomData::CanInsert();
}

bool TcdRecMaster::CanDelete()
{
    // The table's own test: TCustomData::CanDelete asks the (here always false) CanEdit.
    return TCustomData::CanEdit() && (SameText(CountOpID(), UserID()) || UserIsAdmin());
}

void TcdRecMaster::TableBeforePost(da::TDADataTable* ATable)
{
    // Only a new header takes the registration and its maker: headers are edited only in the
    // client (SetCheckSign), which must not make the reviewer their maker.
    if (ATable->State() == da::TDatasetState::dsInsert) {
        SetAsString(QStringLiteral("ClinID"), m_clinID);
        SetAsString(QStringLiteral("CountOpID"), UserID());
    }
    TCustomData::TableBeforePost(ATable);
}

void TcdRecMaster::TableBeforeDelete(da::TDADataTable* ATable)
{
    // The stored check runs before the audit is told, and only for headers with YBExtendSign above
    // 0.
    if (IZNSHClinAudit* audit = SmartAudit(); audit && AsInteger(QStringLiteral("YBExtendSign")) > 0) {
        const int recipeID = AsInteger(QStringLiteral("RecipeID"));
        TOzyClinService* service = ClinService();
        service->BeginCommand(QStringLiteral("Pro_Clin_RecMaster_Delete_Check"));
        service->SetCommandParam(QStringLiteral("RecipeID"), recipeID);
        service->EndCommand();
        // The audit is told; its answer does not stop the delete.
        audit->AuditRecMasterDelete(m_clinID + QString::number(recipeID));
    }
    TCustomData::TableBeforeDelete(ATable);
}

// Prescription lines -------------------------------------------------------------------------

TcdRecDetail::TcdRecDetail(QObject* AOwner, const QString& ALogicalName)
    : TCustomData(AOwner, OzyConnection, ClinicServiceName, ALogicalName)
{
    // The destructor saves what is still pending, so lines left unsaved are saved when the object
    // goes away.
    SetAutoSave(true);
}

TcdRecDetail::~TcdRecDetail()
{
    AutoSaveChanges();
}

TcdRecMaster* TcdRecDetail::Master() const
{
    return qobject_cast<TcdRecMaster*>(MasterData());
}

int TcdRecDetail::MasterRecipeID() const
{
    bool ok = false;
    // A master key that is empty, null or not a whole number gives -1, and Open then filters on
    // RecipeID -1.
    const int id = rtl::VarToStr(MasterKey()).trimmed().toInt(&ok);
    return ok ? id : -1;
}

bool TcdRecDetail::CanEdit()
{
    TcdRecMaster* master = Master();
    // Unlike deletion, editing allows no admin: only the header's maker may change lines.
    return TCustomData::CanEdit() && master && SameText(master->CountOpID(), UserID()) &&
           master->IsRecipeType();
}

bool TcdRecDetail::CanInsert()
{
    TcdRecMaster* master = Master();
    return TCustomData::CanInsert() && master && SameText(master->CountOpID(), UserID()) &&
           master->IsRecipeType();
}

bool TcdRecDetail::CanDelete()
{
    TcdRecMaster* master = Master();
    // The table's own test: TCustomData::CanDelete asks CanEdit, which wants the maker.
    return TCustomData::CanEdit() && master && master->CanDelete() && master->IsRecipeType();
}

void TcdRecDetail::TableAfterInsert(da::TDADataTable* ATable)
{
    TCustomData::TableAfterInsert(ATable);
    // The highest number + 1, not the count: after a deletion the count repeats a number.
    int highest = 0;
    if (const da::TDAField* seq = ATable->FindField(QStringLiteral("SeqID")))
        for (int p = 0; p < ATable->ViewCount(); ++p)
            highest = std::max(highest, ATable->ViewValue(p, seq->Index()).toInt());
    SetAsInteger(QStringLiteral("SeqID"), highest + 1);
}

void TcdRecDetail::TableBeforePost(da::TDADataTable* ATable)
{
    TCustomData::TableBeforePost(ATable);
    // The checks run in order, and the first failure throws, which stops the post.
    if (AsInteger(QStringLiteral("RecipeID")) < 1)
        throw rtl::Exception(QStringLiteral("未绑定到处方主表"));
    if (AsString(QStringLiteral("FeeName")).isEmpty())
        throw rtl::Exception(QStringLiteral("请输入项目名称"));
    if (AsFloat(QStringLiteral("Quan")) <= 0)
        throw rtl::Exception(QStringLiteral("请输入数量"));

    // Quan is for the days given: a changed day count scales it, in one assignment; a new line
    // (no previous count) gets Quan x DayCount.
    const rtl::Variant previous = OldValue(QStringLiteral("DayCount"));
    const int oldDays = rtl::VarIsNull(previous) ? 0 : rtl::VarToStr(previous).toInt();
    const int newDays = AsInteger(QStringLiteral("DayCount"));
    // Example: Quan 6 for DayCount 3 changed to 5 becomes 6*5/3 = 10. A new line with Quan 2 and
    // DayCount 3 becomes 6. A DayCount of 0 leaves Quan as it is.
    if (newDays > 0 && newDays != oldDays)
        SetAsFloat(QStringLiteral("Quan"),
                   AsFloat(QStringLiteral("Quan")) * newDays / (oldDays > 0 ? oldDays : 1));

    if (!UnderAudit())
        return;
    RunRecDetailCheck();
    TcdRecMaster* master = Master();
    // A failed audit throws, so the line is not posted.
    if (!SmartAudit()->AuditRecDetail(master->ClinID(), AsInteger(QStringLiteral("SeqID")), this, master))
        throw rtl::Exception(QStringLiteral("医保智能审核：当前处方明细审核未通过，请修改后继续操作."));
}

void TcdRecDetail::TableBeforeDelete(da::TDADataTable* ATable)
{
    if (UnderAudit()) {
        TOzyClinService* service = ClinService();
        service->BeginCommand(QStringLiteral("Pro_Clin_RecDetail_Delete_Check"));
        // The line's ID is passed so that the server can check it before the line goes.
        service->SetCommandParam(QStringLiteral("OLD_RecDetailID"), AsVariant(QStringLiteral("RecDetailID")));
        service->EndCommand();
        if (!SmartAudit()->AuditRecDetailDelete(Master()->ClinID(), this))
            throw rtl::Exception(QStringLiteral("医保智能审核：删除处方明细出错，请修改后继续操作."));
    }
    TCustomData::TableBeforeDelete(ATable);
}

void TcdRecDetail::TableAfterPost(da::TDADataTable* ATable)
{
    TCustomData::TableAfterPost(ATable);
    // Posted in a batch (or without a log) the line is not on the server yet: ApplyUpdates follows.
    if (ATable->LogChanges() && ATable->RemoteUpdateOptions().testFlag(da::TDARemoteUpdateOption::ruoOnPost))
        ReadHeaderAgain();
}

void TcdRecDetail::Delete()
{
    TCustomData::Delete();
    const da::TDADataTable* t = Table();
    if (t->LogChanges() && t->RemoteUpdateOptions().testFlag(da::TDARemoteUpdateOption::ruoOnPost))
        ReadHeaderAgain();
}

void TcdRecDetail::ApplyUpdates()
{
    const da::TDADataTable* t = Table();
    // Checked before the call, since applying the updates leaves nothing pending to test
    // afterwards.
    const bool pending = t->HasChanges() || t->State() != da::TDatasetState::dsBrowse;
    TCustomData::ApplyUpdates();
    if (pending)
        ReadHeaderAgain();
}

void TcdRecDetail::ReadHeaderAgain()
{
    // Only the current header record is refreshed, so that it shows what the server now holds
    // after its lines changed.
    if (TcdRecMaster* master = Master())
        master->RefreshRecord();
}

void TcdRecDetail::DoPopupValue(const QString& AFieldName, TCustomData* ADictData, bool& AHandled)
{
    if (ADictData && SameText(AFieldName, QStringLiteral("Dosage"))) {
        // Example: UnitDose 0.5 with a RatioValue of 2 gives a Dosage of 1.
        SetAsFloat(QStringLiteral("Dosage"),
                   AsFloat(QStringLiteral("UnitDose")) * ADictData->AsFloat(QStringLiteral("RatioValue")));
        AHandled = true;
        return;
    }
    TCustomData::DoPopupValue(AFieldName, ADictData, AHandled);
}

void TcdRecDetail::Open()
{
    // Built here and opened with OpenTable: OpenByParam and OpenByList would come back to Open.
    const int recipeID = MasterRecipeID();
    if (Table()->Params().Count() > 0) {
        Close();
        SetParamValue(QStringLiteral("RecipeID"), recipeID);
    } else {
        BuildDynamicWhere({QStringLiteral("RecipeID")}, {recipeID}, {Op::dboEqual}, {});
    }
    OpenTable();
}

void TcdRecDetail::QueryAfterMasterScroll()
{
    // Reopening filters on the new master's RecipeID.
    Open();
}

bool TcdRecDetail::UnderAudit()
{
    TcdRecMaster* master = Master();
    return SmartAudit() && master && master->AsInteger(QStringLiteral("YBExtendSign")) > 0;
}

const std::vector<TcdRecDetail::TCheckParam>& TcdRecDetail::RecDetailCheckParams()
{
    using K = TCheckParamKind;
    // Built once on first use. Kind picks the accessor, so each value goes to the procedure as an
    // integer, a float or text.
    static const std::vector<TCheckParam> params{
        {"RecipeID", K::Integer},  {"StatTypeID", K::Text},  {"StatType", K::Text},
        {"YBStatType", K::Text},   {"FeeID", K::Integer},    {"YBFeeID", K::Integer},
        {"FeeName", K::Text},      {"Specs", K::Text},       {"Quan", K::Float},
        {"UnitDose", K::Float},    {"DoseUnit", K::Text},    {"DrugUse", K::Text},
        {"Frequency", K::Text},    {"Dosage", K::Float},     {"DayCount", K::Integer},
        {"SumPrice", K::Float},    {"GroupNum", K::Integer}, {"YBType", K::Text},
        {"YBStatTypeID", K::Text}, {"YBTypeID", K::Text},    {"YBCode", K::Text},
        {"ItemCode", K::Text},     {"RecMemo", K::Text},     {"CUnit", K::Text},
        {"CPrice", K::Float},      {"DripSpeed", K::Integer}};
    return params;
}

void TcdRecDetail::RunRecDetailCheck()
{
    TOzyClinService* service = ClinService();
    service->BeginCommand(QStringLiteral("Pro_Clin_RecDetail_Check"));
    for (const TCheckParam& p : RecDetailCheckParams()) {
        const QString name = QString::fromLatin1(p.Name);
        switch (p.Kind) {
        case TCheckParamKind::Integer:
            service->SetCommandParam(name, AsInteger(name));
            break;
        case TCheckParamKind::Float:
            service->SetCommandParam(name, AsFloat(name));
            break;
        case TCheckParamKind::Text:
            service->SetCommandParam(name, AsString(name));
            break;
        }
    }
    // The procedure gets the line's values as the post is about to store them, Quan already scaled
    // to the day count.
    service->EndCommand();
}
