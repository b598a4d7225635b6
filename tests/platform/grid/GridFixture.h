/*
 * Builds, for each test, an in-memory table of seven fields and six charges behind a table model,
 * with helpers that add, edit and delete records by ID so the models under test see live changes.
 * SetUp installs a message handler that collects every Qt message but debug and info ones. Each
 * model made through Watch or MakeModel gets a model tester that reports through that handler, so
 * a broken model contract fails the test in TearDown instead of aborting it. Free helpers read the
 * IDs and group keys under a parent and find a group by its key.
 */
#pragma once
// A small charge table behind a table model, with Qt's model tester on every model made,
// and the warnings it reports collected so each test fails on any of them.

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridGroupModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <memory>

namespace gridfix {

using namespace da;
using namespace grid;

// The handler is a plain function, so messages go to this function-local static list, which SetUp
// clears for each test.
inline QStringList& Warnings()
{
    static QStringList w;
    return w;
}

inline void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    // Warnings, critical and fatal messages are kept, the testers' reports among them.
    if (type != QtDebugMsg && type != QtInfoMsg)
        Warnings() << msg;
}

// Columns: 0 ID, 1 Dept, 2 Doctor, 3 Fee (currency), 4 Qty (integer), 5 Visit (date-time), 6 Note (hidden).
enum { cID, cDept, cDoctor, cFee, cQty, cVisit, cNote };

struct Charge
{
    int id;
    const char* dept;
    const char* doctor;
    double fee;
    int qty; // -1: Null
    int day; // of January 2024
};

// Hand-checked figures in the tests below are worked out from these rows.
inline const std::vector<Charge>& Charges()
{
    // Worked totals: the fees add to 84.75, the five non-Null quantities add to 12, and the visits
    // run from the 1st to the 9th.
    static const std::vector<Charge> rows = {
        {1, "Internal", "Zhang", 10.5, 2, 3}, {2, "Surgery", "Wang", 20, 1, 5},
        {3, "Internal", "Li", 5, 3, 1},       {4, "Pediatrics", "Zhang", 7.25, -1, 9},
        {5, "Surgery", "Wang", 30, 5, 2},     {6, "Internal", "Zhang", 12, 1, 7},
    };
    return rows;
}

struct GridFixture : ::testing::Test
{
    TDADataTable table;
    TDADataSource source{nullptr, &table};
    std::unique_ptr<TDATableModel> tableModel;
    // TearDown clears the testers first, while the collecting handler is still installed.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    QtMessageHandler previous = nullptr;

    void SetUp() override
    {
        Warnings().clear();
        // The previous handler is kept so TearDown can restore it.
        previous = qInstallMessageHandler(CollectWarnings);
        table.AddField(QStringLiteral("ID"), TDADataType::datInteger);
        table.AddField(QStringLiteral("Dept"), TDADataType::datString, 20)
            ->SetDisplayLabel(QStringLiteral("科室"));
        table.AddField(QStringLiteral("Doctor"), TDADataType::datWideString, 20);
        // Kept with four decimals, as the schemas declare money.
        table.AddField(QStringLiteral("Fee"), TDADataType::datCurrency)->SetDecimalScale(4);
        table.AddField(QStringLiteral("Qty"), TDADataType::datInteger);
        table.AddField(QStringLiteral("Visit"), TDADataType::datDateTime);
        table.AddField(QStringLiteral("Note"), TDADataType::datWideString, 20)->SetVisible(false);
        // The table model is made after the fields exist and is watched before the table opens and
        // the records arrive, so its tester sees each insert.
        tableModel = std::make_unique<TDATableModel>(&source);
        Watch(tableModel.get());
        table.Open();
        for (const Charge& c : Charges())
            Add(c);
    }
    void TearDown() override
    {
        testers.clear();
        qInstallMessageHandler(previous);
        // Any message collected, from Qt or from a tester, fails the test here, and all of them
        // are printed.
        EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
    }
    void Watch(QAbstractItemModel* model)
    {
        // Warning mode turns the tester's failures into warning messages, which the handler
        // collects, instead of stopping the run.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning));
    }
    std::unique_ptr<TGridGroupModel> MakeModel()
    {
        auto m = std::make_unique<TGridGroupModel>(tableModel.get());
        Watch(m.get());
        return m;
    }
    void Add(const Charge& c)
    {
        table.Append();
        Set(c);
        table.Post();
    }
    void Set(const Charge& c)
    {
        table.FieldByName(QStringLiteral("ID"))->SetAsInteger(c.id);
        table.FieldByName(QStringLiteral("Dept"))->SetAsString(QString::fromUtf8(c.dept));
        table.FieldByName(QStringLiteral("Doctor"))->SetAsString(QString::fromUtf8(c.doctor));
        table.FieldByName(QStringLiteral("Fee"))->SetAsFloat(c.fee);
        // A negative quantity stands for Null, so the field is cleared instead of set.
        if (c.qty < 0)
            table.FieldByName(QStringLiteral("Qty"))->Clear();
        else
            table.FieldByName(QStringLiteral("Qty"))->SetAsInteger(c.qty);
        // Visit is midnight of the given day in January 2024.
        table.FieldByName(QStringLiteral("Visit"))->SetValue(QDateTime(QDate(2024, 1, c.day), QTime(0, 0)));
    }
    // Makes the record with that ID current for the edit or delete that follows, and fails the
    // test if no record has it.
    void GoTo(int id) { ASSERT_TRUE(table.Locate(QStringLiteral("ID"), id)); }
    void SetFee(int id, double fee)
    {
        GoTo(id);
        table.Edit();
        table.FieldByName(QStringLiteral("Fee"))->SetAsFloat(fee);
        table.Post();
    }
    void SetText(int id, const char* field, const char* value)
    {
        GoTo(id);
        table.Edit();
        // The field is named by its ASCII name, as the tests pass it.
        table.FieldByName(QLatin1String(field))->SetAsString(QString::fromUtf8(value));
        table.Post();
    }
    void Delete(int id)
    {
        GoTo(id);
        table.Delete();
    }
};

// The IDs of the data rows under a parent, in display order.
inline QList<int> IdsUnder(const TGridGroupModel& m, const QModelIndex& parent = {})
{
    QList<int> out;
    for (int r = 0; r < m.rowCount(parent); ++r)
        out << m.data(m.index(r, cID, parent), Qt::EditRole).toInt();
    return out;
}

// The group keys under a parent, as texts.
inline QStringList KeysUnder(const TGridGroupModel& m, const QModelIndex& parent = {})
{
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r)
        out << m.data(m.index(r, 0, parent), TGridGroupModel::GroupKeyRole).toString();
    return out;
}

// Only direct children of parent are searched; the first whose key text matches is returned, or an
// invalid index when none does.
inline QModelIndex GroupNamed(const TGridGroupModel& m, const QString& key, const QModelIndex& parent = {})
{
    for (int r = 0; r < m.rowCount(parent); ++r)
        if (m.data(m.index(r, 0, parent), TGridGroupModel::GroupKeyRole).toString() == key)
            return m.index(r, 0, parent);
    return {};
}

} // namespace gridfix
