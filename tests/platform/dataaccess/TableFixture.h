/*
 * Builds the Charge test table with five fields and opens it. ID is the required primary key, Name
 * is required, and Qty has a default of 1. AddRow appends and posts one record. Ids reads the
 * visible order through the view without moving the cursor. EventLog attaches a handler to each
 * dataset event and hands back the names, comma-joined, in firing order.
 */
#pragma once
// A small patient-charge table used by the engine tests.

#include "platform/dataaccess/DADataTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dafix {

using namespace da;

inline std::unique_ptr<TDADataTable> MakeTable()
{
    auto t = std::make_unique<TDADataTable>();
    t->SetLogicalName(QStringLiteral("Charge"));
    auto* id = t->AddField(QStringLiteral("ID"), TDADataType::datInteger);
    id->SetInPrimaryKey(true);
    id->SetRequired(true);
    auto* name = t->AddField(QStringLiteral("Name"), TDADataType::datWideString, 40);
    name->SetRequired(true);
    name->SetDisplayLabel(QStringLiteral("姓名"));
    t->AddField(QStringLiteral("Code"), TDADataType::datString, 10);
    t->AddField(QStringLiteral("Amount"), TDADataType::datCurrency);
    // The default is stored on Append, so a new record starts with Qty 1.
    t->AddField(QStringLiteral("Qty"), TDADataType::datInteger)->SetDefaultValue(QStringLiteral("1"));
    t->Open();
    return t;
}

inline void AddRow(TDADataTable& t, int id, const QString& name, const QString& code,
                   const char* amount = "0")
{
    t.Append();
    t.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    t.FieldByName(QStringLiteral("Name"))->SetAsString(name);
    // A null code is cleared to Null; an empty string is stored as empty text.
    if (code.isNull())
        t.FieldByName(QStringLiteral("Code"))->Clear();
    else
        t.FieldByName(QStringLiteral("Code"))->SetAsString(code);
    // The amount is parsed from text into Currency, so values like 0.0001 stay exact.
    t.FieldByName(QStringLiteral("Amount"))->SetAsCurrency(rtl::Currency::Parse(QString::fromLatin1(amount)));
    t.Post();
}

// IDs of the visible records in order (the cursor is left where it was).
inline std::vector<int> Ids(const TDADataTable& t)
{
    std::vector<int> ids;
    // Reads by view position through ViewValue, so neither the cursor nor any scroll event is
    // involved.
    const int f = t.FieldByName(QStringLiteral("ID"))->Index();
    for (int p = 0; p < t.ViewCount(); ++p)
        ids.push_back(t.ViewValue(p, f).toInt());
    return ids;
}

// Records every dataset event by name.
struct EventLog
{
    std::vector<std::string> events;
    void Hook(TDADataTable& t)
    {
        // Each handler captures this and the event name, so the log must outlive any event the
        // table raises.
        auto on = [this](const char* n) { return [this, n](TDADataTable*) { events.emplace_back(n); }; };
        t.BeforeInsert = on("BeforeInsert");
        t.OnNewRecord = on("OnNewRecord");
        t.AfterInsert = on("AfterInsert");
        t.BeforeEdit = on("BeforeEdit");
        t.AfterEdit = on("AfterEdit");
        t.BeforePost = on("BeforePost");
        t.AfterPost = on("AfterPost");
        t.BeforeCancel = on("BeforeCancel");
        t.AfterCancel = on("AfterCancel");
        t.BeforeDelete = on("BeforeDelete");
        t.AfterDelete = on("AfterDelete");
        t.BeforeScroll = on("BeforeScroll");
        t.AfterScroll = on("AfterScroll");
    }
    std::string Take()
    {
        std::string s;
        // Joins the names with commas, with none before the first, then clears the list for the
        // next step.
        for (const auto& e : events)
            s += (s.empty() ? "" : ",") + e;
        events.clear();
        return s;
    }
};

} // namespace dafix
