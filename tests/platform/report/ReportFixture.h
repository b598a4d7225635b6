/*
 * Provides the helpers shared by the report tests. MakeItems fills an in-memory item table with
 * computed amounts, and InstallRmb adds RMB to the script functions once per process. Render reads
 * a template from XML under the name test.fr3 and renders it. Texts and FindText read the text
 * primitives back from a prepared page. Render calls InstallRmb itself, so only code that calls
 * RenderReport directly on a template using RMB has to call InstallRmb first.
 */
#pragma once
// Item tables and helpers shared by the report engine tests.

#include "framework/App_Function/FunctionText.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/report/ReportFunctions.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportTemplate.h"

#include <QStringList>

#include <memory>
#include <mutex>

namespace reportfix {

// Items(ID, Name, Dept, Qty, Price, Amount); Dept changes every groupSize rows.
inline std::unique_ptr<da::TDADataTable> MakeItems(int rows, int groupSize = 1000000)
{
    auto t = std::make_unique<da::TDADataTable>();
    t->AddField(QStringLiteral("ID"), da::TDADataType::datInteger);
    t->AddField(QStringLiteral("Name"), da::TDADataType::datWideString, 40);
    t->AddField(QStringLiteral("Dept"), da::TDADataType::datWideString, 20);
    t->AddField(QStringLiteral("Qty"), da::TDADataType::datInteger);
    t->AddField(QStringLiteral("Price"), da::TDADataType::datCurrency);
    t->AddField(QStringLiteral("Amount"), da::TDADataType::datCurrency);
    t->Open();
    // Row i gets Qty i % 3 + 1, Price i.25 and Amount Price × Qty. For example i = 2 gives Qty 3
    // and 2.25 × 3 = 6.75. Dept is D((i − 1) / groupSize + 1), so with the default groupSize every
    // row is in D1.
    for (int i = 1; i <= rows; ++i) {
        t->Append();
        t->FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("项目%1").arg(i));
        t->FieldByName(QStringLiteral("Dept"))
            ->SetAsString(QStringLiteral("D%1").arg((i - 1) / groupSize + 1));
        t->FieldByName(QStringLiteral("Qty"))->SetAsInteger(i % 3 + 1);
        t->FieldByName(QStringLiteral("Price"))
            ->SetAsCurrency(rtl::Currency::Parse(QStringLiteral("%1.25").arg(i)));
        t->FieldByName(QStringLiteral("Amount"))
            ->SetAsCurrency(rtl::Currency::Parse(QStringLiteral("%1.25").arg(i)) * rtl::Currency(i % 3 + 1));
        t->Post();
    }
    // The table is returned with its cursor on the first row.
    t->First();
    return t;
}

// The client and the server register RMB through the hook the same way.
inline void InstallRmb()
{
    // Render calls this for every template, and call_once makes sure the hook is added to
    // AddReportFunctions only the first time.
    static std::once_flag once;
    std::call_once(once, [] {
        report::AddReportFunctions([](pascal::Registry& r) {
            // RMB is declared by its script signature and bound to the C++ RMB, taking a Currency
            // and returning its capital-numeral string.
            r.AddRoutine(QStringLiteral("function RMB(Num: Currency): string;"),
                         pascal::BindFunction([](rtl::Currency num) { return RMB(num); }));
        });
    });
}

inline report::TPreparedReport Render(const QString& xml, const report::TReportDataSets& dataSets,
                                      const report::TReportVariables& vars = {})
{
    InstallRmb();
    // The name test.fr3 is what the error messages start with, and the bad-template test checks
    // for it.
    const report::TReportTemplate t = report::ReadTemplate(xml.toUtf8(), QStringLiteral("test.fr3"));
    return report::RenderReport(t, dataSets, vars);
}

// The text runs of a page from top to bottom, left to right.
inline QStringList Texts(const report::TPreparedPage& page)
{
    std::vector<const report::TPrimitive*> runs;
    for (const report::TPrimitive& p : page.Items)
        if (p.Kind == report::TPrimitiveKind::Text)
            runs.push_back(&p);
    // Tops within 0.01 mm count as one line and are ordered by left edge. stable_sort keeps the
    // page's own order for runs that still tie.
    std::stable_sort(runs.begin(), runs.end(), [](auto* a, auto* b) {
        return a->Bounds.top() < b->Bounds.top() - 0.01 ||
               (std::abs(a->Bounds.top() - b->Bounds.top()) <= 0.01 && a->Bounds.left() < b->Bounds.left());
    });
    QStringList out;
    for (auto* p : runs)
        out << p->Text;
    return out;
}

// Returns the first text primitive whose whole text matches, or null. Callers dereference the
// result directly, so a missing text crashes the test instead of failing it.
inline const report::TPrimitive* FindText(const report::TPreparedPage& page, const QString& text)
{
    for (const report::TPrimitive& p : page.Items)
        if (p.Kind == report::TPrimitiveKind::Text && p.Text == text)
            return &p;
    return nullptr;
}

} // namespace reportfix
