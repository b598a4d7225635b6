/*
 * Builds an open in-memory charge table of six fields and fills every row in one LoadColumns call
 * from a seeded generator, so the same row count always yields the same data. The fill writes by
 * column position, so the enum's positions must follow the AddField order.
 */
#pragma once
// A charge table for the pivot and chart benchmarks: department (50), doctor (200), month
// (12), quantity and fee, filled straight into column storage from a fixed seed.

#include "platform/dataaccess/DADataTable.h"

#include <QStringList>

#include <memory>
#include <random>

namespace benchdata {

// Positions match the AddField calls below; if one list is reordered, the other must be reordered
// too.
enum { cID, cDept, cDoctor, cMonth, cQty, cFee };

inline std::unique_ptr<da::TDADataTable> MakeChargeTable(int rows)
{
    auto t = std::make_unique<da::TDADataTable>();
    t->AddField(QStringLiteral("ID"), da::TDADataType::datInteger);
    t->AddField(QStringLiteral("Dept"), da::TDADataType::datString, 20);
    t->AddField(QStringLiteral("Doctor"), da::TDADataType::datWideString, 20);
    t->AddField(QStringLiteral("Month"), da::TDADataType::datInteger);
    t->AddField(QStringLiteral("Qty"), da::TDADataType::datInteger);
    t->AddField(QStringLiteral("Fee"), da::TDADataType::datCurrency);
    t->Open();
    std::mt19937 rng(20240301);
    QStringList depts, doctors;
    for (int i = 0; i < 50; ++i)
        depts << QStringLiteral("Dept%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 200; ++i)
        doctors << QStringLiteral("医生%1").arg(i);
    t->LoadColumns(std::size_t(rows), [&](std::uint32_t first) {
        for (int r = 0; r < rows; ++r) {
            const std::uint32_t row = first + std::uint32_t(r);
            t->BulkColumn(cID).Set(row, r + 1);
            // Every draw stays in range: rng() % 50 and % 200 index the two name lists, Month is
            // 1..12, Qty is 0..19 and Fee is a raw Currency below 100,000,000, while IDs run
            // 1..rows.
            t->BulkColumn(cDept).Set(row, depts[int(rng() % 50)]);
            t->BulkColumn(cDoctor).Set(row, doctors[int(rng() % 200)]);
            t->BulkColumn(cMonth).Set(row, int(rng() % 12) + 1);
            t->BulkColumn(cQty).Set(row, int(rng() % 20));
            t->BulkColumn(cFee).Set(row,
                                    QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 100000000))));
        }
    });
    return t;
}

} // namespace benchdata
