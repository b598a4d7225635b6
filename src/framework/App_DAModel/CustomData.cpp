/*
 * Runs the client side of one logical table: it creates the in-memory table on first use, fetches
 * the schema from the data service's adapter, and applies the table's and fields' custom
 * attributes, which include key names, filters, reporters and lookup fields. The table's hooks
 * route posts, inserts and deletes through overridable methods and public events, and new records
 * get default values. A detail follows its master by closing and reopening filtered on the
 * master's key each time the master scrolls. Refresh keeps a copy of the shown rows so that a
 * failed reload can put them back.
 */
#include "framework/App_DAModel/CustomData.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QUuid>

#include <optional>
#include <utility>

using da::TDADataTable;
using da::TDADataType;
using da::TDAField;

namespace {

// Holds a table's scroll event and its controls while rows are walked or loaded, and gives
// both back on every way out, a raised error included.
class TQuietScroll
{
public:
    // Clears AfterScroll and disables controls at once; the destructor restores both in reverse,
    // so a scroll inside the guarded block reaches neither the details nor the bound controls.
    explicit TQuietScroll(TDADataTable* table)
        : m_table(table), m_afterScroll(std::exchange(table->AfterScroll, nullptr))
    {
        m_table->DisableControls();
    }
    ~TQuietScroll()
    {
        m_table->AfterScroll = m_afterScroll;
        m_table->EnableControls();
    }
    TQuietScroll(const TQuietScroll&) = delete;
    TQuietScroll& operator=(const TQuietScroll&) = delete;

private:
    TDADataTable* m_table;
    da::TDataSetNotifyEvent m_afterScroll;
};

// The list was set up in the constructor with ';' as a strict delimiter, so only semicolons split
// the text.
void SetSemicolonList(rtl::TStringList& list, const QString& text)
{
    list.SetDelimitedText(text);
}

// The fields of the table as they are now, so a callback may add fields meanwhile.
std::vector<TDAField*> FieldSnapshot(TDADataTable* table)
{
    std::vector<TDAField*> fields;
    fields.reserve(std::size_t(table->FieldCount()));
    for (int i = 0; i < table->FieldCount(); ++i)
        fields.push_back(table->Fields(i));
    return fields;
}

} // namespace

TCustomData::TCustomData(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                         const QString& ALogicalName)
    : QObject(AOwner), m_dataConnection(ADataConnection), m_serviceName(AServiceName),
      m_logicalName(ALogicalName)
{
    // Both lists are filled from semicolon-separated attributes: "ReporterNames" and
    // "FilterFields".
    for (rtl::TStringList* list : {&m_reporterNames, &m_filterFields}) {
        list->SetDelimiter(QLatin1Char(';'));
        list->SetStrictDelimiter(true);
    }
}

TCustomData::~TCustomData()
{
    // The pending edit is posted while the table still exists, and errors are only logged, so
    // destruction always goes on.
    AutoSaveChanges();
    // Removes this object from its master's detail list and drops the watch on the master's
    // destruction.
    UnbindMaster();
    // Details outlive their master's lists: tell them it is gone before the table goes.
    for (const auto& detail : m_details)
        if (detail && detail->m_masterData == this) {
            // After this, the detail's destroyed-signal lambda cannot fire for a master that is
            // already half torn down.
            QObject::disconnect(detail->m_masterDestroyed);
            detail->m_masterData = nullptr;
        }
}

void TCustomData::SetLogicalName(const QString& value)
{
    m_logicalName = value;
    // Emptying fields, attributes and parameters leaves FieldCount at 0, so the next Table() call
    // fetches the schema again under the new name.
    if (m_table) {
        m_table->Close();
        m_table->ClearFields();
        m_table->CustomAttributes().Clear();
        m_table->Params().Clear();
        m_table->SetLogicalName(value);
    }
}

TDADataTable* TCustomData::Table()
{
    // The table is created lazily, so merely reading a schema-based setting (via SchemaRead)
    // fetches the schema.
    if (!m_table)
        MakeTable();
    // A remote table without fields (its name changed, or fetching the schema failed) takes
    // the schema now rather than opening empty.
    if (m_table->DataAdapter() && m_table->FieldCount() == 0 && !m_fillingSchema)
        FillSchema();
    return m_table;
}

da::TDADataSource* TCustomData::Source()
{
    if (!m_source) {
        // Built on Table(), so asking for the source also creates the table and its schema.
        m_source = new da::TDADataSource(this, Table());
        // With AutoEdit off, typing in a bound control does not start an edit; editing must go
        // through Edit or Insert.
        m_source->SetAutoEdit(false);
    }
    return m_source;
}

void TCustomData::HookTableEvents()
{
    // AfterScroll is not hooked here: scroll-following starts only when EnableScroll installs it.
    m_table->BeforePost = [this](TDADataTable* t) { TableBeforePost(t); };
    m_table->BeforeDelete = [this](TDADataTable* t) { TableBeforeDelete(t); };
    m_table->AfterInsert = [this](TDADataTable* t) { TableAfterInsert(t); };
    m_table->AfterEdit = [this](TDADataTable* t) { TableAfterEdit(t); };
    m_table->AfterPost = [this](TDADataTable* t) { TableAfterPost(t); };
    m_table->OnCalcFields = [this](TDADataTable* t) { TableCalcFields(t); };
}

void TCustomData::MakeTable()
{
    // The hooks are set before any schema fetch, so the events are wired even if FillSchema
    // throws.
    m_table = new TDADataTable(this);
    m_table->SetLogicalName(m_logicalName);
    HookTableEvents();
    if (m_serviceName.isEmpty() || !m_dataConnection)
        return; // a local table: its fields come from CreateLocalTableFields
    // An unknown service leaves the table without an adapter, and the FillSchema below then throws
    // the "no data adapter" error.
    if (TCustomDataService* service = m_dataConnection->GetDataService(m_serviceName))
        m_table->SetDataAdapter(service->DAAdapter());
    // ruoOnPost sends each posted record to the server right away; EnableBatchUpdate turns it off.
    m_table->SetRemoteUpdateOptions(da::TDARemoteUpdateOption::ruoOnPost);
    if (m_table->FieldCount() > 0)
        return;
    FillSchema();
}

void TCustomData::FillSchema()
{
    // The flag is reset on both the normal path and the error path, so a failed fetch does not
    // block a later retry from Table().
    m_fillingSchema = true; // the hooks may read Table() meanwhile
    try {
        BeforeFillSchema(m_table);
        if (!m_table->DataAdapter())
            throw rtl::Exception(QStringLiteral("没有设置数据适配器:%1").arg(m_logicalName));
        m_table->DataAdapter()->FillSchema(*m_table);
        // Runs after the adapter has created the fields, because the attributes are read from the
        // schema's fields and table.
        ApplyTableAttributes();
    } catch (...) {
        m_fillingSchema = false;
        throw;
    }
    m_fillingSchema = false;
}

// Overridable hook, called before the adapter fetch, to adjust the table (for example its
// parameters).
void TCustomData::BeforeFillSchema(TDADataTable*) {}

void TCustomData::ReadTableAttributes()
{
    const da::TDAAttributes& a = m_table->CustomAttributes();
    m_access = a.Values(QStringLiteral("Access"));
    const QString index = a.Values(QStringLiteral("IndexFieldNames"));
    if (!index.isEmpty())
        m_table->SetIndexFieldNames(index);
    m_dialogImage = a.Values(QStringLiteral("DialogImage"));
    SetSemicolonList(m_reporterNames, a.Values(QStringLiteral("ReporterNames")));
    m_reporterTypeField = a.Values(QStringLiteral("ReporterTypeField"));
    m_reporterGroupField = a.Values(QStringLiteral("ReporterGroupField"));
    // A missing or unparsable value gives false.
    m_filterFromServer = rtl::StrToBoolDef(a.Values(QStringLiteral("FilterFromServer")).trimmed(), false);
    const QString filterFields = a.Values(QStringLiteral("FilterFields"));
    // IndexOfName separates the two cases: an attribute that is present but empty gives an empty
    // list (no search fields), while a missing attribute means every string field is searched.
    if (a.IndexOfName(QStringLiteral("FilterFields")) >= 0) {
        SetSemicolonList(m_filterFields, filterFields);
    } else {
        m_filterFields.Clear();
        for (int i = 0; i < m_table->FieldCount(); ++i)
            if (da::IsStringType(m_table->Fields(i)->DataType()))
                m_filterFields.Add(m_table->Fields(i)->Name());
    }
    int n = 0;
    // Missing or non-numeric values give 0, which turns the minimum-length check off.
    m_filterMinLen = rtl::TryStrToInt(a.Values(QStringLiteral("FilterMinLen")).trimmed(), n) ? n : 0;
    const QString op = a.Values(QStringLiteral("FilterCompareOperator"));
    m_filterOperator = op.isEmpty() ? QStringLiteral("like") : op;
    // A missing or non-numeric "MaxRecords" gives -1.
    m_table->SetMaxRecords(rtl::TryStrToInt(a.Values(QStringLiteral("MaxRecords")).trimmed(), n) ? n : -1);
}

void TCustomData::ApplyTableAttributes()
{
    ReadTableAttributes();
    // Rebuilt by ApplyFieldAttributes from the primary-key fields, in field order; for example,
    // key fields ID and Line give "ID;Line".
    m_keyFieldNames.clear();
    // Snapshot, because AddLookupFields inserts new fields into the table during this walk.
    for (TDAField* f : FieldSnapshot(m_table))
        ApplyFieldAttributes(f);
    // Published as an attribute so that other code reading the table's attributes sees the same
    // key list.
    m_table->CustomAttributes().Add(QStringLiteral("KeyFieldNames=") + m_keyFieldNames);
}

void TCustomData::ApplyFieldAttributes(TDAField* AField)
{
    if (AField->InPrimaryKey()) {
        if (!m_keyFieldNames.isEmpty())
            m_keyFieldNames += QLatin1Char(';');
        m_keyFieldNames += AField->Name();
    }
    // Only fields whose "Lookup" attribute parses as true get lookup companions.
    if (rtl::StrToBoolDef(AField->CustomAttributes().Values(QStringLiteral("Lookup")).trimmed(), false))
        AddLookupFields(AField);
}

void TCustomData::AddLookupFields(TDAField* AField)
{
    const da::TDAAttributes& a = AField->CustomAttributes();
    // For a field DeptID with LookupResultFields "Name;Code", two fields named DeptID_Name and
    // DeptID_Code are inserted just after it.
    const QStringList results =
        a.Values(QStringLiteral("LookupResultFields")).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (results.isEmpty())
        return;
    QString keyFields = a.Values(QStringLiteral("KeyFields")).trimmed();
    // Without "KeyFields", the field itself is the key into the lookup source.
    if (keyFields.isEmpty())
        keyFields = AField->Name();
    if (!DataContainer)
        throw rtl::Exception(
            QStringLiteral("没有找到公共数据:%1").arg(a.Values(QStringLiteral("LookupSource"))));
    // Items finds the shared data object named by "LookupSource"; its Table() call below fetches
    // that source's schema if it has none yet.
    TCustomData* source = DataContainer->Items(a.Values(QStringLiteral("LookupSource")).trimmed());
    const int at = m_table->IndexOfField(AField);
    for (int i = 0; i < results.size(); ++i) {
        const QString result = results[i].trimmed();
        const TDAField* shown = source->Table()->FieldByName(result);
        // Position at+i+1 keeps the results in their listed order directly after the key field;
        // the type and size are copied from the source field.
        TDAField* f = m_table->InsertField(at + i + 1, AField->Name() + QLatin1Char('_') + result,
                                           shown->DataType(), shown->Size(), da::TFieldKind::fkLookup);
        f->SetLookupCache(true);
        f->SetKeyFields(keyFields);
        f->SetLookupResultField(result);
        f->SetLookupSource(source->Source());
        f->SetDisplayLabel(shown->DisplayLabel());
        f->SetAlignment(shown->Alignment());
        f->SetDecimalPrecision(shown->DecimalPrecision());
        f->SetDecimalScale(shown->DecimalScale());
        // The source's key names are matched against this field's KeyFields value.
        f->SetLookupKeyFields(source->KeyFieldNames());
    }
}

void TCustomData::SetFieldDefault(TDAField* AField)
{
    if (AField->FieldKind() != da::TFieldKind::fkData)
        return; // calculated and lookup fields hold no value of their own
    if (AField->ReadOnly())
        return; // the server fills it: a default would go into the insert and be refused
    // The foreign field is matched ignoring case, as every field name, so a detail row never
    // loses its master's key over the spelling of the name.
    if (m_masterData && !m_foreignField.isEmpty() &&
        AField->Name().compare(m_foreignField, Qt::CaseInsensitive) == 0) {
        TDADataTable* master = m_masterData->Table();
        // A master positioned at Eof has no current row, so the foreign field is set to null
        // rather than some other row's key.
        AField->SetValue(master->Eof() ? rtl::Null() : m_masterData->GetKeyValue());
        return;
    }
    if (!AField->DefaultValue().isEmpty()) {
        // The text default is parsed by the field's own conversion, so "0" or a date string
        // becomes a typed value.
        AField->SetValue(AField->FromText(AField->DefaultValue()));
        return;
    }
    switch (AField->DataType()) {
    case TDADataType::datFloat:
    case TDADataType::datCurrency:
    case TDADataType::datInteger:
    case TDADataType::datLargeInt:
    case TDADataType::datByte:
    case TDADataType::datShortInt:
    case TDADataType::datWord:
    case TDADataType::datSmallInt:
    case TDADataType::datCardinal:
    case TDADataType::datLargeUInt:
    case TDADataType::datDecimal:
    case TDADataType::datSingleFloat:
        AField->SetValue(0);
        break;
    case TDADataType::datBoolean:
        AField->SetAsBoolean(false);
        break;
    case TDADataType::datString:
    case TDADataType::datWideString:
        AField->SetAsString(QString());
        break;
    case TDADataType::datDateTime:
        // Optional date fields stay null; a required one gets today. "Properties.SaveTime"
        // defaults to true (the current time); set to false, it gives midnight of today.
        if (AField->Required()) {
            const QString saveTime = AField->CustomAttributes().Values(QStringLiteral("Properties.SaveTime"));
            const QDateTime now = QDateTime::currentDateTime();
            AField->SetAsDateTime(
                rtl::StrToBoolDef(saveTime.trimmed(), true) ? now : QDateTime(now.date(), QTime(0, 0)));
        }
        break;
    case TDADataType::datGuid:
        // A new GUID, upper-case and in braces, for each new record.
        AField->SetAsString(QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
        break;
    default:
        break;
    }
}

void TCustomData::InitDefaultValues()
{
    TDADataTable* t = Table();
    // Called from AfterInsert, the table is already inserting; a direct call on a browsing record
    // starts an edit first.
    if (t->State() != da::TDatasetState::dsEdit && t->State() != da::TDatasetState::dsInsert)
        t->Edit();
    // Snapshot so that a SetFieldDefault override that adds fields does not disturb the walk.
    for (TDAField* f : FieldSnapshot(t))
        SetFieldDefault(f);
}

void TCustomData::FieldBeforePost(TDAField*) {}

void TCustomData::OpenTable()
{
    TDADataTable* t = Table();
    // An open table is not fetched again; Refresh closes the table before reopening it.
    if (t->Active())
        return;
    {
        // Opening and the fetch scroll the table before its rows are in: the details would
        // query once for the empty table and once more for the fetch's first record. They
        // follow once, below, when the rows are there (and not at all when the fetch fails).
        const TQuietScroll quiet(t);
        t->Open();
        if (t->DataAdapter())
            t->DataAdapter()->Fill(*t);
    }
    // Opening lands on the first record: the details follow as after any scroll.
    if (t->AfterScroll)
        t->AfterScroll(t);
}

void TCustomData::TableBeforePost(TDADataTable*)
{
    // Field hooks run before OnBeforePost, so the handler sees any values they changed.
    for (TDAField* f : FieldSnapshot(m_table))
        FieldBeforePost(f);
    if (OnBeforePost)
        OnBeforePost(this);
}

void TCustomData::TableBeforeDelete(TDADataTable*)
{
    if (OnBeforeDelete)
        OnBeforeDelete(this);
}

void TCustomData::TableAfterInsert(TDADataTable*)
{
    // Defaults are filled before OnAfterInsert, so the handler can override them.
    InitDefaultValues();
    if (OnAfterInsert)
        OnAfterInsert(this);
}

void TCustomData::TableAfterEdit(TDADataTable*) {}

void TCustomData::TableAfterPost(TDADataTable*)
{
    if (OnAfterPost)
        OnAfterPost(this);
}

void TCustomData::TableAfterScroll(TDADataTable*)
{
    // Fires OnScroll and requeries every detail.
    TriggerScroll();
}

void TCustomData::TableCalcFields(TDADataTable* ATable)
{
    if (OnCalcFields)
        OnCalcFields(ATable);
}

void TCustomData::Open()
{
    OpenTable();
}

void TCustomData::Close()
{
    // A pending edit is saved first when AutoSave is on; on failure it is only logged and the
    // close goes ahead.
    AutoSaveChanges();
    Table()->Close();
}

namespace {

// The records a reload is about to replace, read field by field; put back when it fails.
struct TShownRows
{
    // Only stored fields (no calculated or lookup fields) are listed, in the same order as each
    // row's values, so LoadRecords can match them.
    QStringList names;
    std::vector<QVector<QVariant>> rows;
    // RecNo is 1-based, and 0 means there is no current record to return to.
    int recNo = 0;
};

std::optional<TShownRows> SaveShownRows(TDADataTable* t)
{
    // A filtered view hides records that could not be put back; an edit would be posted by
    // the walk. Both reload as before.
    if (!t->Active() || !t->DataAdapter() || t->Filtered() || t->State() != da::TDatasetState::dsBrowse)
        return std::nullopt;
    TShownRows shown;
    std::vector<TDAField*> fields;
    for (int i = 0; i < t->FieldCount(); ++i)
        if (TDAField* f = t->Fields(i); !f->Calculated() && !f->Lookup()) {
            fields.push_back(f);
            shown.names << f->Name();
        }
    shown.recNo = t->RecNo();
    // The walk is quiet, so stepping through every row fires neither the details nor the controls.
    const TQuietScroll quiet(t);
    shown.rows.reserve(std::size_t(t->RecordCount()));
    for (t->First(); !t->Eof(); t->Next()) {
        QVector<QVariant> row;
        row.reserve(qsizetype(fields.size()));
        for (const TDAField* f : fields)
            row << f->Value();
        shown.rows.push_back(std::move(row));
    }
    // Puts the cursor back where the user left it before the reload.
    if (shown.recNo > 0)
        t->SetRecNo(shown.recNo);
    return shown;
}

void RestoreShownRows(TDADataTable* t, const TShownRows& shown)
{
    // Under the same guard: loading the rows does not requery the details, which stay as they
    // were.
    const TQuietScroll quiet(t);
    try {
        if (!t->Active())
            t->Open();
        t->EmptyTable();
        t->LoadRecords(shown.names, shown.rows);
        // Skipped when the restored set is shorter than the old position; for example, recNo 5
        // with 3 rows keeps the cursor where LoadRecords left it.
        if (shown.recNo > 0 && shown.recNo <= t->RecordCount())
            t->SetRecNo(shown.recNo);
    } catch (const std::exception& e) {
        // The reload's own error is what the user is told; the grid stays empty.
        if (AppCore && AppCore->Logger())
            AppCore->Logger()->Write(
                QStringLiteral("%1 的数据未能恢复: %2").arg(t->LogicalName(), QString::fromUtf8(e.what())),
                mtError, 1);
    }
}

} // namespace

void TCustomData::Refresh()
{
    TDADataTable* t = Table();
    // Saved first, so that the rows kept below carry no change that has gone to the server.
    AutoSaveChanges();
    // A reload that fails (server stopped, call timed out) puts the rows back: the user keeps
    // what was shown instead of an empty grid, and its details stay as they were.
    const std::optional<TShownRows> shown = SaveShownRows(t);
    // Close calls AutoSaveChanges again, which does nothing because the record has already left
    // edit mode.
    Close();
    try {
        Open();
    } catch (...) {
        if (shown)
            RestoreShownRows(t, *shown);
        // The reload's error still reaches the caller after the rows are put back.
        throw;
    }
}

void TCustomData::ApplyUpdates()
{
    TDADataTable* t = Table();
    // Leaves edit or insert mode first, so the current record's change is among those sent.
    t->CheckBrowseMode();
    if (t->DataAdapter() && t->HasChanges())
        t->DataAdapter()->ApplyUpdates(*t);
}

void TCustomData::EnableBatchUpdate()
{
    // With no options, posts stay in the client until ApplyUpdates sends them together.
    Table()->SetRemoteUpdateOptions({});
}

void TCustomData::DisableBatchUpdate()
{
    Table()->SetRemoteUpdateOptions(da::TDARemoteUpdateOption::ruoOnPost);
}

void TCustomData::LogLostChange(const QString& AWhat, const QString& AReason)
{
    QStringList key;
    // The key is written as name=value pairs, for example "ID=12;Line=3"; names the table no
    // longer has are skipped.
    if (m_table)
        for (const QString& name : m_keyFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (const TDAField* f = m_table->FindField(name))
                key << name + QLatin1Char('=') + f->AsString();
    const QString text = QStringLiteral("%1 %2(%3) 记录[%4]的修改未保存: %5")
                             .arg(AWhat, m_logicalName, m_serviceName, key.join(QLatin1Char(';')), AReason);
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(text, mtError, 1);
}

void TCustomData::AutoSaveChanges()
{
    // Off by default (SetAutoSave); before the table exists there is nothing to save.
    if (!m_autoSave || !m_table)
        return;
    try {
        // Save posts only while the table is editing or inserting, so a browsing table costs
        // nothing here.
        Save();
    } catch (const std::exception& e) {
        // Closing goes on; the user is told which record's change is lost.
        LogLostChange(QStringLiteral("自动保存"), QString::fromUtf8(e.what()));
    }
}

void TCustomData::UnbindMaster()
{
    if (!m_masterData)
        return;
    auto& list = m_masterData->m_details;
    // QPointer compares by the object it points to, so every entry for this object is removed.
    list.erase(std::remove(list.begin(), list.end(), QPointer<TCustomData>(this)), list.end());
    QObject::disconnect(m_masterDestroyed);
    m_masterData = nullptr;
}

void TCustomData::BindMaster(TCustomData* AMaster, const QString& AForeignField)
{
    // A detail sits in at most one master's list at a time.
    UnbindMaster();
    m_masterData = AMaster;
    m_foreignField = AForeignField;
    // A null master leaves the object unbound, with only the foreign field name stored.
    if (!AMaster)
        return;
    AMaster->m_details.push_back(this);
    // The lambda is tied to this object as its context, so it is dropped with this object and
    // never touches a destroyed detail.
    m_masterDestroyed = connect(AMaster, &QObject::destroyed, this, [this] { m_masterData = nullptr; });
    // Makes every detail of the master requery, this new one included, so the detail shows rows
    // for the master's current record at once.
    AMaster->TriggerScroll();
}

void TCustomData::TriggerScroll()
{
    if (OnScroll)
        OnScroll(this);
    // The copy keeps the loop valid if a detail rebinds (and so edits m_details) during its query;
    // QPointer entries whose object has been destroyed are null and skipped.
    const auto details = m_details; // a detail may rebind while it queries
    for (const auto& detail : details)
        if (detail)
            detail->MasterAfterScroll();
}

void TCustomData::MasterAfterScroll()
{
    Close();
    // Stays null when the master is editing or at Eof, so the detail then opens filtered on a null
    // key.
    m_masterKey = rtl::Null();
    if (m_masterData) {
        TDADataTable* master = m_masterData->Table();
        if (master->State() == da::TDatasetState::dsBrowse && !master->Eof())
            m_masterKey = m_masterData->GetKeyValue();
    }
    QueryAfterMasterScroll();
}

void TCustomData::QueryAfterMasterScroll()
{
    // Overridable: a subclass can query the detail another way; this default filters the foreign
    // field for equality with the master key.
    OpenByFieldValue(m_foreignField, m_masterKey, TDABinaryOperator::dboEqual);
}

void TCustomData::DisableScroll()
{
    // Stops following: scrolls no longer reach OnScroll or the details until EnableScroll.
    Table()->AfterScroll = nullptr;
}

void TCustomData::EnableScroll()
{
    Table()->AfterScroll = [this](TDADataTable* t) { TableAfterScroll(t); };
    // Fires once right away, so details catch up with scrolls made while scrolling was off.
    TriggerScroll();
}

void TCustomData::CreateLocalTableFields(const QString& ATableAttributes, const QStringList& AFieldNames,
                                         const QList<TDADataType>& AFieldTypes, const QList<int>& AFieldSizes,
                                         const QStringList& AFieldAttributes)
{
    const qsizetype n = AFieldNames.size();
    // All four lists must have one entry per field name.
    if (AFieldTypes.size() != n || AFieldSizes.size() != n || AFieldAttributes.size() != n)
        throw rtl::Exception(QStringLiteral("TCustomData.CreateClientFileds参数大小不一致"));
    TDADataTable* t = Table();
    // The clearing applies only while the table is open and editing or inserting, and only to
    // stored fields.
    for (int i = 0; i < t->FieldCount(); ++i)
        if (t->Active() && t->State() != da::TDatasetState::dsBrowse &&
            t->Fields(i)->FieldKind() == da::TFieldKind::fkData)
            t->Fields(i)->Clear();
    t->CustomAttributes().SetLines(ATableAttributes.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    for (qsizetype i = 0; i < n; ++i) {
        // Only string types take a size; every other type is added with size 0 whatever
        // AFieldSizes holds.
        const bool sized =
            AFieldTypes[i] == TDADataType::datString || AFieldTypes[i] == TDADataType::datWideString;
        TDAField* f = t->AddField(AFieldNames[i], AFieldTypes[i], sized ? AFieldSizes[i] : 0);
        // Each field's attributes are a semicolon-separated list of name=value items, the same
        // form the schema's attributes use.
        f->CustomAttributes().SetLines(AFieldAttributes[i].split(QLatin1Char(';'), Qt::SkipEmptyParts));
    }
}
