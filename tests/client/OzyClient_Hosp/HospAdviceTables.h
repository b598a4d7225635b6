/*
 * Builds the schema tables and row values that the order tests load into the recording data
 * service. AdviceFieldNames fixes the column order once, and AdviceFieldType picks each column's
 * type by name. AdviceTable turns these into a table keyed on AdviceID, with an optional FeeDate
 * parameter. AdviceRow fills a row in the same column order, so rows and tables agree only as long
 * as both read AdviceFieldNames.
 */
#pragma once
// The order tables as the server declares them, for the recording data service: the order types,
// "Hosp_Advice" (and its copy buffer and the execution view's table with the "FeeDate"
// parameter), the two pop-up dictionaries, and a row builder for orders.

#include "tests/client/OzyClient_Hosp/HospServiceFixture.h"

namespace hospadvicetest {

// The order fields in the server's order; the row builder below fills them by name.
inline const QStringList& AdviceFieldNames()
{
    // Built once. Row values are positional, so this order is the order of every Hosp_Advice row.
    static const QStringList names = {
        "AdviceID",       "SeqID",       "GroupNum",     "GroupID",      "HospID",     "AdviceTypeID",
        "AdviceCategory", "DoctorID",    "BeginDate",    "LastDate",     "FeeID",      "FeeName",
        "YBFeeID",        "StatTypeID",  "StatType",     "YBStatTypeID", "YBStatType", "YBTypeID",
        "YBType",         "Specs",       "HUnit",        "UnitDose",     "DoseUnit",   "Dosage",
        "Frequency",      "DrugUse",     "Quan",         "SumDays",      "ExecDays",   "StopSign",
        "StopDate",       "Memo",        "SelfExecSign", "HPrice",       "DoctorName", "OfficeID",
        "OfficeName",     "ExecOfficeID"};
    return names;
}

// Looks the name up in three lists, then checks HPrice. Any other name, such as HospID or
// Frequency, becomes a wide string.
inline da::TDADataType AdviceFieldType(const QString& AName)
{
    using da::TDADataType;
    static const QStringList integers = {"AdviceID",     "SeqID",          "GroupNum", "GroupID",
                                         "AdviceTypeID", "AdviceCategory", "FeeID",    "YBFeeID",
                                         "SumDays",      "ExecDays",       "StopSign", "SelfExecSign"};
    static const QStringList floats = {"UnitDose", "Dosage", "Quan"};
    static const QStringList dates = {"BeginDate", "LastDate", "StopDate"};
    if (integers.contains(AName))
        return TDADataType::datInteger;
    if (floats.contains(AName))
        return TDADataType::datFloat;
    if (dates.contains(AName))
        return TDADataType::datDateTime;
    if (AName == QLatin1String("HPrice"))
        return TDADataType::datCurrency;
    return TDADataType::datWideString;
}

// Every column has length 40, and only AdviceID carries the true flag that the other tables give
// their key fields.
inline da::TDASchemaTable AdviceTable(const QString& ALogicalName, bool AFeeDateParam = false)
{
    std::vector<da::TDASchemaField> fields;
    for (const QString& name : AdviceFieldNames())
        fields.push_back(fake::Field(name, AdviceFieldType(name), 40, name == QLatin1String("AdviceID")));
    da::TDASchemaTable table = fake::Table(
        ALogicalName, std::move(fields),
        {QStringLiteral("KeyFieldNames=AdviceID"), QStringLiteral("PatientInfoFields=HospID;PatientName")});
    // FeeDate is declared as datFloat, so the execution test compares it against a date serial.
    if (AFeeDateParam)
        table = hospfix::WithParams(table, {{QStringLiteral("FeeDate"), da::TDADataType::datFloat}});
    return table;
}

inline da::TDASchemaTable AdviceTypeTable()
{
    using da::TDADataType;
    return fake::Table(QStringLiteral("Hosp_AdviceType"),
                       {fake::Field(QStringLiteral("AdviceTypeID"), TDADataType::datInteger, 0, true),
                        fake::Field(QStringLiteral("AdviceTypeName"), TDADataType::datWideString, 20)},
                       {QStringLiteral("KeyFieldNames=AdviceTypeID")});
}

// Type 1 comes first, so OpenOrders lands on it. The recalculation test treats 1 as the type whose
// quantity changes and 2 as the type whose quantity does not.
inline std::vector<QVector<rtl::Variant>> AdviceTypeRows()
{
    return {{1, QStringLiteral("长期医嘱")}, {2, QStringLiteral("临时医嘱")}};
}

// An order of patient AHospID on ward 2001: the values given by name, the rest plain.
inline QVector<rtl::Variant> AdviceRow(int AAdviceID, const QString& AHospID, int AGroupNum,
                                       const std::map<QString, rtl::Variant>& AValues = {})
{
    // SeqID equals AdviceID, and FeeID is 100 + AdviceID. GroupID is GroupNum integer-divided by
    // 10000: 120302 gives 12, 70201 gives 7, 990000 gives 99 and 0 gives 0.
    std::map<QString, rtl::Variant> v = {{"AdviceID", AAdviceID},
                                         {"SeqID", AAdviceID},
                                         {"GroupNum", AGroupNum},
                                         {"GroupID", AGroupNum / 10000},
                                         {"HospID", AHospID},
                                         {"AdviceTypeID", 1},
                                         {"AdviceCategory", 0},
                                         {"DoctorID", QStringLiteral("0101")},
                                         {"FeeID", 100 + AAdviceID},
                                         {"FeeName", QStringLiteral("药品%1").arg(AAdviceID)},
                                         {"YBTypeID", QStringLiteral("201")},
                                         {"HUnit", QStringLiteral("片")},
                                         {"UnitDose", 100.0},
                                         {"Dosage", 100.0},
                                         {"Frequency", QStringLiteral("qd")},
                                         {"Quan", 1.0},
                                         {"ExecDays", 0},
                                         {"StopSign", 0},
                                         {"OfficeID", QStringLiteral("2001")},
                                         {"OfficeName", QStringLiteral("内科病区")}};
    // Overrides replace or add values by name; a name outside AdviceFieldNames is never read.
    for (const auto& [name, value] : AValues)
        v[name] = value;
    QVector<rtl::Variant> row;
    for (const QString& name : AdviceFieldNames())
        row << (v.count(name) ? v[name] : rtl::Null());
    return row;
}

// The dosage dictionary (RatioValue) and the frequency dictionary (Frequency, QuanUnit).
inline da::TDASchemaTable DoseRatioTable()
{
    using da::TDADataType;
    // The RatioName key is what the pop-up test locates, and RatioValue multiplies UnitDose.
    return fake::Table(QStringLiteral("D_DrugDoseRatio"),
                       {fake::Field(QStringLiteral("RatioName"), TDADataType::datWideString, 20, true),
                        fake::Field(QStringLiteral("RatioValue"), TDADataType::datFloat)});
}

inline da::TDASchemaTable FrequencyTable()
{
    using da::TDADataType;
    // Frequency is the located key, and QuanUnit becomes the orders' QuanUnit.
    return fake::Table(QStringLiteral("D_Frequency"),
                       {fake::Field(QStringLiteral("Frequency"), TDADataType::datWideString, 20, true),
                        fake::Field(QStringLiteral("QuanUnit"), TDADataType::datInteger)});
}

} // namespace hospadvicetest
