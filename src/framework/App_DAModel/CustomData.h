#pragma once
// TCustomData: the client's object for one logical server table. It owns an in-memory table
// bound to the adapter of one data service, takes the schema and its custom attributes from
// the server at first use, fills defaults into new records, adds lookup fields, follows a
// master as detail, and offers the rights, editing operations, filters, queries by
// condition and typed accessors that views and modules use.

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

#include <QPointer>

#include <functional>
#include <vector>

class TDataConnection;
class TCustomData;

using TNotifyEvent = std::function<void(QObject*)>;
using da::TDABinaryOperator;

enum class TDataViewType { dvGrid, dvBand, dvCard, dvChart, dvTree, dvPivot, dvForm };

// A data class: its name and its (virtual) constructor.
struct TCustomDataClassInfo
{
    QString ClassName;
    std::function<TCustomData*(QObject*, TDataConnection*, const QString&, const QString&)> Create;
};
using TCustomDataClass = const TCustomDataClassInfo*;

class TCustomData : public QObject
{
    Q_OBJECT
public:
    TCustomData(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                const QString& ALogicalName);
    ~TCustomData() override;

    // The class of T (derived from TCustomData), made once.
    template <class T> static TCustomDataClass ClassOf()
    {
        static const TCustomDataClassInfo info{
            QString::fromLatin1(T::staticMetaObject.className()),
            [](QObject* owner, TDataConnection* connection, const QString& service, const QString& name) {
                return static_cast<TCustomData*>(new T(owner, connection, service, name));
            }};
        return &info;
    }

    // Schema, attributes and life cycle ----------------------------------------------------
    TDataConnection* DataConnection() const { return m_dataConnection; }
    QString ServiceName() const { return m_serviceName; }
    QString LogicalName() const { return m_logicalName; }
    void SetLogicalName(const QString& value);
    da::TDADataTable* Table();
    da::TDADataSource* Source();
    void InitData() { Table(); }
    QString KeyFieldNames() { return SchemaRead(m_keyFieldNames); }
    QString Access() { return SchemaRead(m_access); }
    QString DialogImage() { return SchemaRead(m_dialogImage); }
    rtl::TStrings* ReporterNames() { return &SchemaRead(m_reporterNames); }
    QString ReporterTypeField() { return SchemaRead(m_reporterTypeField); }
    QString ReporterGroupField() { return SchemaRead(m_reporterGroupField); }
    TCustomData* MasterData() const { return m_masterData.data(); }
    QString ForeignField() const { return m_foreignField; }
    rtl::Variant MasterKey() const { return m_masterKey; }
    rtl::Variant CreateParam() const { return m_createParam; }
    void SetCreateParam(const rtl::Variant& v) { m_createParam = v; }
    bool AutoSave() const { return m_autoSave; }
    void SetAutoSave(bool v) { m_autoSave = v; }
    rtl::TStrings* FilterFields() { return &SchemaRead(m_filterFields); }
    bool FilterFromServer() { return SchemaRead(m_filterFromServer); }
    int FilterMinLen() { return SchemaRead(m_filterMinLen); }
    QString FilterCompareOperator() { return SchemaRead(m_filterOperator); }

    QString IndexFieldNames();
    void SetIndexFieldNames(const QString& v);
    bool LogChanges();
    void SetLogChanges(bool v);
    int MaxRecords();
    void SetMaxRecords(int v);
    da::TDAAttributes& CustomAttributes();
    da::TDAAttributes& FieldCustomAttributes(const QString& FieldName);
    bool FieldLogChanges(const QString& FieldName);
    void SetFieldLogChanges(const QString& FieldName, bool v);
    QString FieldDisplayLabel(const QString& FieldName);
    void SetFieldDisplayLabel(const QString& FieldName, const QString& v);
    rtl::Variant ParamValue(const QString& ParamName);
    void SetParamValue(const QString& ParamName, const rtl::Variant& v);
    rtl::Variant OldValue(const QString& FieldName);
    rtl::Variant KeyValue() { return GetKeyValue(); }
    rtl::Variant GetKeyValue();
    QString Description();
    QString Category();
    TDataViewType DefaultViewType();

    TNotifyEvent OnScroll, OnBeforePost, OnBeforeDelete, OnAfterPost, OnAfterInsert, OnBeforeFilter;
    da::TDataSetNotifyEvent OnCalcFields;

    // Virtual operations, in the class's slot order (the constructor, whose slot comes after
    // DoBeforeFilter, is the class's Create in TCustomDataClassInfo).
    virtual void BeforeFillSchema(da::TDADataTable* ATable);
    virtual void ApplyTableAttributes();
    virtual void ApplyFieldAttributes(da::TDAField* AField);
    virtual void SetFieldDefault(da::TDAField* AField);
    virtual void FieldBeforePost(da::TDAField* AField);
    virtual void OpenTable();
    virtual void TableBeforePost(da::TDADataTable* ATable);
    virtual void TableBeforeDelete(da::TDADataTable* ATable);
    virtual void TableAfterInsert(da::TDADataTable* ATable);
    virtual void TableAfterEdit(da::TDADataTable* ATable);
    virtual void TableAfterPost(da::TDADataTable* ATable);
    virtual void TableAfterScroll(da::TDADataTable* ATable);
    virtual void TableCalcFields(da::TDADataTable* ATable);
    virtual void MasterAfterScroll();
    virtual void AutoSaveChanges();
    virtual void DoBeforeFilter();
    virtual bool CanEdit();
    virtual bool CanInsert();
    virtual bool CanDelete();
    virtual bool CanSave();
    virtual bool CanCancel();
    virtual bool CanQuery();
    virtual bool CanPrint();
    virtual void Edit();
    virtual void Insert();
    virtual void Delete();
    virtual void Save();
    virtual void Cancel();
    virtual void QueryAfterMasterScroll();
    virtual void ApplyUpdates();
    virtual void Open();
    virtual void Close();
    virtual void Refresh();
    virtual void DoPopupValue(const QString& AFieldName, TCustomData* ADictData, bool& AHandled);
    virtual void SetFixFilter(const QString& AFieldName, const QString& AValue, TDABinaryOperator AOperator);
    virtual void DoLocalFilter(const QString& AFilterText);
    virtual void DoServerFilter(const QString& AFilterText);

    void InitDefaultValues();
    void EnableBatchUpdate();
    void DisableBatchUpdate();
    void BindMaster(TCustomData* AMaster, const QString& AForeignField);
    void TriggerScroll();
    void DisableScroll();
    void EnableScroll();
    // Defines the fields of a local table (one without service).
    void CreateLocalTableFields(const QString& ATableAttributes, const QStringList& AFieldNames,
                                const QList<da::TDADataType>& AFieldTypes, const QList<int>& AFieldSizes,
                                const QStringList& AFieldAttributes);

    // Navigation and access -----------------------------------------------------------------
    void First();
    void Prior();
    void Next();
    void Last();
    bool Eof();
    int RecID();
    int RecordCount();
    da::TDAField* FieldByName(const QString& AName);
    da::TBookmark GetBookmark();
    void GotoBookmark(const da::TBookmark& ABookmark);
    void FreeBookmark(const da::TBookmark& ABookmark);
    bool Locate(const QString& KeyFields, const rtl::Variant& KeyValues, da::TLocateOptions Options = {});
    void DisableControls();
    void EnableControls();

    QString AsString(const QString& AFieldName);
    void SetAsString(const QString& AFieldName, const QString& v);
    bool AsBoolean(const QString& AFieldName);
    void SetAsBoolean(const QString& AFieldName, bool v);
    int AsInteger(const QString& AFieldName);
    void SetAsInteger(const QString& AFieldName, int v);
    double AsFloat(const QString& AFieldName);
    void SetAsFloat(const QString& AFieldName, double v);
    QDateTime AsDateTime(const QString& AFieldName);
    void SetAsDateTime(const QString& AFieldName, const QDateTime& v);
    rtl::Currency AsCurrency(const QString& AFieldName);
    void SetAsCurrency(const QString& AFieldName, rtl::Currency v);
    rtl::Variant AsVariant(const QString& AFieldName);
    void SetAsVariant(const QString& AFieldName, const rtl::Variant& v);
    rtl::Decimal AsDecimal(const QString& AFieldName);
    void SetAsDecimal(const QString& AFieldName, const rtl::Decimal& v);

    QString GetRecordText(const QString& AFieldNames, const QString& ASeperator = QStringLiteral(" "));
    // Changes the record in the client only: the change log is off meanwhile and its setting
    // is restored on every path.
    void EditWithNoLogChanges(const QStringList& FieldNames, const rtl::VariantArray& FieldValues);
    // Reads the current record again from the server, by its key fields and with the table's
    // parameters, and shows the server's values in it without a change to send: what a
    // procedure or the server's rules wrote after a step. False, with the record as it was,
    // when there is nothing to read again (a local table, no key, no current record, a record
    // being edited) or the server no longer lists the record under the table's conditions.
    bool RefreshRecord();
    void SetFilterText(const QString& AText);

    // Opening by conditions -----------------------------------------------------------------
    void OpenByFieldValue(const QString& AFieldName, const rtl::Variant& AValue, TDABinaryOperator AOperator);
    void OpenByKeyValue(const rtl::Variant& AValue);
    void OpenByWhereText(const QString& AText);
    void BuildDynamicWhere(const QStringList& AFieldNames, const rtl::VariantArray& AFieldValues,
                           const QList<TDABinaryOperator>& AOperators,
                           const QList<TDABinaryOperator>& AListOperator);
    void OpenByList(const QStringList& AFieldNames, const rtl::VariantArray& AFieldValues,
                    const QList<TDABinaryOperator>& AOperators,
                    const QList<TDABinaryOperator>& AListOperator);
    void OpenByPeriod(const QString& ADateFieldName, const QDateTime& ABeginDate, const QDateTime& AEndDate);
    void OpenByParam(const QStringList& AParamNames, const rtl::VariantArray& AParamValues);

    QString FixFilterField() const { return m_fixFilterField; }
    QString FixFilterValue() const { return m_fixFilterValue; }
    TDABinaryOperator FixFilterOperator() const { return m_fixFilterOperator; }
    QString GetFixFilterWhereText();

protected:
    // The " or " chain of the filter fields against the text (the values quoted).
    QString FilterClauses(const QString& AFilterText);
    // Logs an error (code 1, so the user sees it) about a change of the current record that
    // was not saved.
    void LogLostChange(const QString& AWhat, const QString& AReason);

private:
    // Settings that come from the schema: reading one makes the table (and fetches the schema).
    template <class T> T& SchemaRead(T& member)
    {
        Table();
        return member;
    }
    void MakeTable();
    void FillSchema();
    void HookTableEvents();
    void ReadTableAttributes();
    void AddLookupFields(da::TDAField* AField);
    void UnbindMaster();
    bool FilterTooShort(const QString& AFilterText) const;

    TDataConnection* m_dataConnection;
    QString m_serviceName;
    QString m_logicalName;
    da::TDADataTable* m_table = nullptr;
    da::TDADataSource* m_source = nullptr;
    bool m_fillingSchema = false;
    QString m_keyFieldNames;
    QString m_access;
    QString m_dialogImage;
    rtl::TStringList m_reporterNames;
    QString m_reporterTypeField;
    QString m_reporterGroupField;
    std::vector<QPointer<TCustomData>> m_details;
    QString m_foreignField;
    QPointer<TCustomData> m_masterData;
    QMetaObject::Connection m_masterDestroyed;
    rtl::Variant m_masterKey;
    rtl::Variant m_createParam;
    bool m_autoSave = false;
    rtl::TStringList m_filterFields;
    bool m_filterFromServer = false;
    int m_filterMinLen = 0;
    QString m_filterOperator = QStringLiteral("like");
    QString m_fixFilterField;
    QString m_fixFilterValue;
    TDABinaryOperator m_fixFilterOperator = TDABinaryOperator::dboEqual;
};
