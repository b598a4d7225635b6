// Values set while inserting are converted and checked exactly as while editing, and a
// cancelled insert leaves nothing for the next new record.
#include "tests/platform/dataaccess/TableFixture.h"

#include <QDateTime>

using namespace dafix;

namespace {

// One field of each type under test, with T limited to 20 characters; the table is opened so
// records can be added at once.
std::unique_ptr<TDADataTable> TypedTable()
{
    auto t = std::make_unique<TDADataTable>();
    t->AddField(QStringLiteral("I"), TDADataType::datInteger);
    t->AddField(QStringLiteral("S"), TDADataType::datSmallInt);
    t->AddField(QStringLiteral("F"), TDADataType::datSingleFloat);
    t->AddField(QStringLiteral("D"), TDADataType::datDateTime);
    t->AddField(QStringLiteral("T"), TDADataType::datWideString, 20);
    t->AddField(QStringLiteral("B"), TDADataType::datBoolean);
    t->Open();
    return t;
}

} // namespace

TEST(TableInsertValues, InsertConvertsAndChecksLikeEdit)
{
    struct Case
    {
        const char* field;
        QVariant value;
        QVariant expected; // invalid: the value is refused
    };
    const QDateTime when(QDate(2024, 3, 1), QTime(9, 30));
    // An empty string becomes null for an integer but stays an empty string for text. 40000 is
    // outside the small-integer range and is refused. 0.1 comes back at single precision as
    // double(float(0.1)), 42 becomes the text "42", and an invalid QDateTime becomes null.
    const Case cases[] = {
        {"I", 5, 5},
        {"I", QString(), rtl::Null()},
        {"I", QStringLiteral("12"), 12},
        {"S", 40000, QVariant()},
        {"S", 7, 7},
        {"F", 0.1, double(float(0.1))},
        {"D", QDateTime(), rtl::Null()},
        {"D", when, when},
        {"T", QString(QLatin1String("")), QString(QLatin1String(""))},
        {"T", 42, QStringLiteral("42")},
        {"B", true, true},
    };
    for (const Case& c : cases) {
        // Each case runs once on a new record and once on an edit of a posted record, so both must
        // behave alike.
        for (const bool inserting : {true, false}) {
            SCOPED_TRACE(std::string(c.field) + (inserting ? " insert " : " edit ") +
                         c.value.toString().toStdString());
            auto t = TypedTable();
            // Appends and posts a blank record, so Edit has a stored record to work on.
            t->Append();
            t->Post();
            inserting ? t->Append() : t->Edit();
            TDAField* f = t->FieldByName(QString::fromLatin1(c.field));
            if (!c.expected.isValid()) {
                EXPECT_THROW(f->SetValue(c.value), rtl::EConvertError);
                // A refused value leaves the field null, as it was on the blank record.
                EXPECT_TRUE(f->IsNull());
                continue;
            }
            f->SetValue(c.value);
            // The type and value are checked before the first Post and again after it, so the
            // posted record must keep the converted value.
            for (int pass = 0; pass < 2; ++pass) {
                const QVariant v = f->Value();
                // The type ids are compared as well, because QVariant equality alone could match
                // 12 against "12".
                EXPECT_EQ(v.metaType().id(), c.expected.metaType().id());
                EXPECT_EQ(v, c.expected);
                t->Post();
            }
        }
    }
}

TEST(TableInsertValues, CancelledInsertLeavesNothingForTheNextRecord)
{
    auto t = MakeTable();
    AddRow(*t, 1, QStringLiteral("A"), QStringLiteral("X"), "5");
    t->Append();
    t->FieldByName(QStringLiteral("ID"))->SetAsInteger(2);
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("乙"));
    t->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("Y"));
    // Another record may be looked up while one is inserted: the new one is not there yet.
    const QVariant found = t->Lookup(QStringLiteral("ID"), 2, QStringLiteral("Name"));
    // The result must be a null value, not an invalid QVariant: the record being inserted is not
    // yet stored.
    EXPECT_EQ(found.metaType().id(), QMetaType::Nullptr) << found.toString().toStdString();
    t->Cancel();
    EXPECT_EQ(t->RecordCount(), 1);
    // A second new record gets only the defaults: none of the cancelled record's values remain,
    // and Qty is 1.
    t->Append();
    for (const char* name : {"ID", "Name", "Code", "Amount"})
        EXPECT_TRUE(t->FieldByName(QString::fromLatin1(name))->IsNull()) << name;
    EXPECT_EQ(t->FieldByName(QStringLiteral("Qty"))->AsInteger(), 1);
    t->Cancel();
    t->First();
    // The stored record's Code is untouched by the cancelled insert, and ID 2 was never stored.
    EXPECT_EQ(t->FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("X"));
    EXPECT_FALSE(t->Locate(QStringLiteral("ID"), 2));
}
