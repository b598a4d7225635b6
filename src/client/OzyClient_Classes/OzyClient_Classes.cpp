#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_Function/Pinyin.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <vector>

TDataConnection* OzyConnection = nullptr;
TOzyUser* OzyUser = nullptr;

namespace {
std::vector<std::function<void()>> g_wrapperFrees;
} // namespace

void AddOzyClientWrapperFree(std::function<void()> AFree)
{
    g_wrapperFrees.push_back(std::move(AFree));
}

// ---- TOzyUser

bool TOzyUser::IsSpecialOffice() const
{
    return m_officeUse == QLatin1String("888");
}

bool TOzyUser::IsClinicOffice() const
{
    return m_officeUse == QLatin1String("100");
}

bool TOzyUser::IsHospOffice() const
{
    return m_officeUse == QLatin1String("200");
}

bool TOzyUser::IsDrugOffice() const
{
    return m_officeUse.startsWith(QLatin1Char('4'));
}

bool TOzyUser::IsOffice03() const
{
    return OfficeID().startsWith(QLatin1String("03"));
}

bool TOzyUser::HasRecipeSign() const
{
    return m_recSign > 0;
}

void TOzyUser::AfterLogin(const rtl::TStrings& AReply)
{
    TUser::AfterLogin(AReply);
    bool ok = false;
    const int recSign = AReply.Values(QStringLiteral("RecSign")).trimmed().toInt(&ok);
    m_recSign = ok ? recSign : 0;
    m_officeUse = AReply.Values(QStringLiteral("OfficeUse"));
}

void TOzyUser::AfterRelogin(const rtl::TStrings& AReply)
{
    TUser::AfterRelogin(AReply);
    // The new session holds the home office of the reply; the user may work in another one.
    if (OfficeID() != AReply.Values(QStringLiteral("OfficeID")))
        GetOzyService_System(Connection())->SelectOffice(OfficeID(), OfficeName(), m_officeUse);
}

// ---- TOzyData

namespace {

using da::TDADataTable;
using da::TDADataType;
using da::TDAField;
using da::TDatasetState;

// "IME_PY" / "IME_PY2" when the table has it and the attribute names a field.
struct TPinyinPair
{
    TDAField* Code = nullptr;
    TDAField* Chinese = nullptr;
};

TPinyinPair PinyinPair(TDADataTable* ATable, const QString& AChineseAttribute, const QString& ACodeField)
{
    const QString chinese = ATable->CustomAttributes().Values(AChineseAttribute);
    if (chinese.isEmpty())
        return {};
    return {ATable->FindField(ACodeField), ATable->FindField(chinese)};
}

QString OldText(TDADataTable* ATable, TDAField* AField)
{
    return rtl::VarToStr(ATable->FieldOldValue(AField));
}

bool HoldsUserAccess(const QString& AAccess)
{
    // Without a user only the tables open to everybody may change.
    return OzyUser ? OzyUser->HaveAccess(AAccess) : AAccess.isEmpty();
}

} // namespace

bool TOzyData::CanEdit()
{
    return TCustomData::CanEdit() && HoldsUserAccess(Access());
}

bool TOzyData::CanInsert()
{
    return TCustomData::CanInsert() && HoldsUserAccess(Access());
}

bool TOzyData::CanDelete()
{
    return TCustomData::CanDelete() && HoldsUserAccess(Access());
}

void TOzyData::TableBeforePost(TDADataTable* ATable)
{
    TCustomData::TableBeforePost(ATable);
    const bool inserting = ATable->State() == TDatasetState::dsInsert;
    const bool editing = ATable->State() == TDatasetState::dsEdit;

    // The first code follows a changed name unless it was typed, and is never left empty.
    const TPinyinPair first = PinyinPair(ATable, QStringLiteral("ChineseField"), QStringLiteral("IME_PY"));
    if (first.Code && first.Chinese) {
        const QString code = first.Code->AsString();
        const bool untouched = editing && code == OldText(ATable, first.Code);
        const bool renamed = editing && first.Chinese->AsString() != OldText(ATable, first.Chinese);
        if ((inserting && code.isEmpty()) || (untouched && renamed) || code.isEmpty())
            first.Code->SetAsString(GetPyHeadOfHzs(first.Chinese->AsString()));
    }

    // The second code is recomputed on every edit that left it alone; one emptied by hand
    // during an edit stays empty.
    const TPinyinPair second = PinyinPair(ATable, QStringLiteral("ChineseField2"), QStringLiteral("IME_PY2"));
    if (second.Code && second.Chinese) {
        const QString code = second.Code->AsString();
        if ((inserting && code.isEmpty()) || (editing && code == OldText(ATable, second.Code)))
            second.Code->SetAsString(GetPyHeadOfHzs(second.Chinese->AsString()));
    }

    // A new integer key from the server, unless the caller set one.
    if (!inserting)
        return;
    TDAField* key = ATable->FindField(ATable->CustomAttributes().Values(QStringLiteral("KeyFieldNames")));
    if (!key || (key->DataType() != TDADataType::datInteger && key->DataType() != TDADataType::datLargeInt))
        return;
    if (!key->IsNull() && key->AsLargeInt() > 0)
        return;
    QString table = ATable->CustomAttributes().Values(QStringLiteral("TargetTable"));
    if (table.isEmpty())
        table = LogicalName();
    const QVariant max = GetOzyService_System(DataConnection())->GetFieldMaxValue(table, key->Name());
    const qint64 last = rtl::VarIsEmptyOrNull(max) ? 0 : rtl::VarToInt64(max);
    key->SetAsLargeInt(last + 1);
}

void ResetDictPinyin(const QString& ALogicalName)
{
    if (!DataContainer)
        throw rtl::Exception(QStringLiteral("没有找到公共数据:%1").arg(ALogicalName));
    TCustomData* data = DataContainer->Items(ALogicalName);
    data->Open();
    const QString chineseName = data->CustomAttributes().Values(QStringLiteral("ChineseField"));
    if (chineseName.isEmpty())
        throw rtl::Exception(QStringLiteral("没有设置中文字段名"));
    TDADataTable* table = data->Table();
    TDAField* chinese = table->FieldByName(chineseName);
    table->DisableControls();
    const da::TBookmark current = table->GetBookmark();
    auto restore = [&] {
        // The row may be gone (a refresh during a post): then the cursor stays where it is.
        if (table->BookmarkValid(current))
            table->GotoBookmark(current);
        table->EnableControls();
    };
    try {
        table->First();
        while (!table->Eof()) {
            table->Edit();
            chinese->SetValue(chinese->Value());
            table->Post();
            table->Next();
        }
    } catch (...) {
        // The refused row's edit is dropped so the table is usable again.
        if (table->State() == TDatasetState::dsEdit || table->State() == TDatasetState::dsInsert)
            table->Cancel();
        restore();
        throw;
    }
    restore();
}

// ---- unit start-up and shut-down

void InitializeOzyClient_Classes()
{
    // 1. Numbered functions 0x101 and 0x102 (InputClinicNo): registered by the widget half
    //    (views/ClinicNoInput.h), since the number dialog is a widget.
    // 2. CustomDataPrintProc := PrintCustomData: set by the widget half (views/OzyClientViews.h),
    //    where the data views' print hook lives.
    // 3. DevStatusBar, then DevAlertWindow (owner: the application object): made by the
    //    widget half of this unit (views/OzyClientViews.h), which starts right after this one.

    // 4. The connection on the default target, with the service names of this server.
    OzyConnection = new TDataConnection(nullptr, OzyDefaultTargetUrl);
    OzyConnection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
    OzyConnection->SetSystemServiceName(QStringLiteral("OzyService_System"));
    DataConnection = OzyConnection;

    // The business tables' data class, for definitions that name it.
    RegisterDataClass(TCustomData::ClassOf<TOzyData>());

    // 5. The user on that connection.
    OzyUser = new TOzyUser(OzyConnection);

    // 6. SerialIDWrapper ("SerialID") and RecipeGroupWrapper ("RecipeGroup"): made by the
    //    widget half (views/OzyClientViews.h), which hands over their frees.
}

void FinalizeOzyClient_Classes()
{
    if (OzyConnection) {
        // The user logs out as it goes; a server that is gone must not hold up the exit.
        remoting::ChannelOptions options = OzyConnection->ChannelOptions();
        options.ConnectTimeoutMs = std::min(options.ConnectTimeoutMs, OzyExitLogoutTimeoutMs);
        options.CallTimeoutMs = std::min(options.CallTimeoutMs, OzyExitLogoutTimeoutMs);
        OzyConnection->SetChannelOptions(options);
    }
    delete OzyUser;
    OzyUser = nullptr;
    if (DataConnection == OzyConnection)
        DataConnection = nullptr;
    delete OzyConnection;
    OzyConnection = nullptr;
    // The edit wrappers go last.
    std::vector<std::function<void()>> frees;
    frees.swap(g_wrapperFrees);
    for (const std::function<void()>& free : frees)
        free();
}
