// The item model over a table, checked by Qt's model tester through every kind of change.
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace da;

namespace {

// Runs a TDATableModel over a four-field TDADataTable while QAbstractItemModelTester watches it.
// The tests check that the model follows appends, edits, sorting, filtering, deletes and closing,
// and that writing through the model respects the data source's AutoEdit. They also check that
// each cell's text matches the field's own display text. Every test sends Qt messages into
// g_warnings. The tester runs in Warning mode, so a broken model contract becomes a warning that
// fails the test at its end instead of aborting it. The fixture adds the fields, creates the model
// and tester, and opens the table last, so the opening is itself a change the tester sees.
QStringList g_warnings;

// Keeps every message above info level (warnings, criticals, fatals) so a test can require that
// none were raised; debug and info output is dropped.
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << msg;
}

// TearDown destroys the tester and model by hand, before the message handler is restored, so
// warnings they raise while going away are still collected.
struct ModelFixture : ::testing::Test
{
    TDADataTable table;
    // Declared after table because it holds table's address, so it is built after the table and
    // destroyed before it.
    TDADataSource source{nullptr, &table};
    std::unique_ptr<TDATableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // The handler that was active before SetUp, put back in TearDown so later tests are not left
    // writing into g_warnings.
    QtMessageHandler previous = nullptr;

    void SetUp() override
    {
        g_warnings.clear();
        // Installed before the model and tester exist, so warnings from the tester's first checks
        // of the model are caught too.
        previous = qInstallMessageHandler(CollectWarnings);
        table.AddField(QStringLiteral("ID"), TDADataType::datInteger);
        // The display label is what headerData returns for the display role, as the second test
        // checks for column 1.
        table.AddField(QStringLiteral("Name"), TDADataType::datWideString, 20)
            ->SetDisplayLabel(QStringLiteral("姓名"));
        table.AddField(QStringLiteral("Fee"), TDADataType::datCurrency);
        // An invisible field still gets a column; HasOneColumnPerFieldHiddenOrNot relies on this.
        table.AddField(QStringLiteral("Hidden"), TDADataType::datInteger)->SetVisible(false);
        model = std::make_unique<TDATableModel>(&source);
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        // Opening after the tester is attached makes the closed-to-open change go through the
        // tester's checks.
        table.Open();
    }
    void TearDown() override
    {
        // The tester observes the model, so it must go first; both must go before the previous
        // handler is restored.
        tester.reset();
        model.reset();
        qInstallMessageHandler(previous);
        // All collected warnings are joined into the failure message, so one failing test shows
        // every contract breach at once.
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
    }
    // Appends and posts one record; Fee is always 12.5, which the currency column shows as
    // "12.50".
    void Add(int id, const QString& name)
    {
        table.Append();
        table.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        table.FieldByName(QStringLiteral("Name"))->SetAsString(name);
        table.FieldByName(QStringLiteral("Fee"))->SetAsCurrency(rtl::Currency::Parse(QStringLiteral("12.5")));
        table.Post();
    }
    // Reads the display text of column c for every model row in model order, so the list reflects
    // the model's current sort and filter.
    QStringList Column(int c) const
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->data(model->index(r, c)).toString();
        return out;
    }
};

} // namespace

// Column k is field k, hidden fields included: showing a column is the view's choice.
TEST_F(ModelFixture, HasOneColumnPerFieldHiddenOrNot)
{
    ASSERT_EQ(model->columnCount(), 4);
    const QStringList names = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Fee"),
                               QStringLiteral("Hidden")};
    for (int c = 0; c < model->columnCount(); ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, TDATableModel::FieldNameRole).toString(), names[c]);
        EXPECT_EQ(model->FieldOfColumn(c), table.Fields(c));
        EXPECT_EQ(model->ColumnOfField(table.Fields(c)), c);
        // FieldVisibleRole mirrors the field's Visible flag: false only for column 3, the Hidden
        // field.
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, TDATableModel::FieldVisibleRole).toBool(), c != 3);
    }
    EXPECT_EQ(model->ColumnOfField(nullptr), -1);
    Add(7, QStringLiteral("g"));
    table.Edit();
    table.FieldByName(QStringLiteral("Hidden"))->SetAsInteger(42);
    table.Post();
    EXPECT_EQ(model->data(model->index(0, 3)).toString(), QStringLiteral("42"));
    // A hidden field's cell stays editable; hiding is left to the view.
    EXPECT_TRUE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable);
    // setData leaves the record in edit state, so the Post below is needed before the new value
    // can be read back from the field.
    EXPECT_TRUE(model->setData(model->index(0, 3), 43));
    table.Post();
    EXPECT_EQ(table.FieldByName(QStringLiteral("Hidden"))->AsInteger(), 43);
    // Showing or hiding a field changes no column.
    table.FieldByName(QStringLiteral("Name"))->SetVisible(false);
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_FALSE(model->headerData(1, Qt::Horizontal, TDATableModel::FieldVisibleRole).toBool());
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), QStringLiteral("g"));
}

TEST_F(ModelFixture, FollowsInsertsEditsSortFilterAndDeletes)
{
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("姓名"));
    Add(3, QStringLiteral("c"));
    Add(1, QStringLiteral("a"));
    Add(2, QStringLiteral("b"));
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), QStringLiteral("12.50"));
    // Currency cells report right alignment; only the AlignRight bit is compared, so any vertical
    // flag is ignored.
    EXPECT_EQ(model->data(model->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);

    // Sorting by Name reorders the model's rows from insertion order c, a, b to a, b, c.
    table.SetIndexFieldNames(QStringLiteral("Name"));
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    QSignalSpy current(model.get(), &TDATableModel::currentRowChanged);
    // The pending insert appears as a fourth row at the end and moves the current row, so the spy
    // has seen at least one signal.
    table.Append(); // the new row shows while inserting
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_FALSE(current.isEmpty());
    table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("ab"));
    // Row 3 shows the value typed into the unposted insert.
    EXPECT_EQ(model->data(model->index(3, 1)).toString(), QStringLiteral("ab"));
    // Sorted by Name, "ab" lands between "a" and "b", and the current row follows it to 1.
    table.Post(); // moves into its sorted place
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("b"),
                                      QStringLiteral("c")}));
    EXPECT_EQ(model->CurrentRow(), 1);

    table.Append();
    // Cancelling the append removes its temporary row again, leaving four.
    table.Cancel();
    EXPECT_EQ(model->rowCount(), 4);

    // Only "a" and "ab" match the pattern, so the model shrinks to two rows once filtering is on.
    table.SetFilter(QStringLiteral("Name like 'a%'"));
    table.SetFiltered(true);
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    table.First();
    table.Delete();
    EXPECT_EQ(Column(1), QStringList{QStringLiteral("ab")});
    table.SetFiltered(false);

    // With the sort by Name the rows become ab, b, c, z after Add, so First then Delete removes
    // "ab"; the model is only expected to be right after EnableControls.
    table.DisableControls();
    Add(9, QStringLiteral("z"));
    table.First();
    table.Delete();
    table.EnableControls();
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("z")}));

    table.Close();
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(ModelFixture, EditingThroughTheModelHonoursAutoEdit)
{
    Add(1, QStringLiteral("a"));
    Add(2, QStringLiteral("b"));
    const QModelIndex cell = model->index(0, 1);
    source.SetAutoEdit(false);
    // With AutoEdit off, setData cannot start an edit, so it fails and the table stays in browse
    // state.
    EXPECT_FALSE(model->setData(cell, QStringLiteral("x")));
    EXPECT_EQ(table.State(), TDatasetState::dsBrowse);
    source.SetAutoEdit(true);
    EXPECT_TRUE(model->setData(cell, QStringLiteral("x")));
    EXPECT_EQ(table.State(), TDatasetState::dsEdit);
    // setData moved the cursor to the cell's row: model row 0 is record number 1.
    EXPECT_EQ(table.RecNo(), 1);
    // A value the integer field cannot take is refused, and LastError names the field in quotes.
    EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("not a number")));
    EXPECT_TRUE(model->LastError().contains(QStringLiteral("'ID'")));
    // Writing into another row posts the pending edit first, as moving the cursor does.
    EXPECT_TRUE(model->setData(model->index(1, 1), QStringLiteral("y")));
    // The pending "x" was posted when row 1 was written, so it survives; the "y" edit is still
    // pending until the Post below.
    EXPECT_EQ(model->data(cell).toString(), QStringLiteral("x"));
    table.Post();
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    table.FieldByName(QStringLiteral("Name"))->SetReadOnly(true);
    // A read-only field's cells lose the editable flag.
    EXPECT_FALSE(model->flags(cell) & Qt::ItemIsEditable);
}

namespace {

// One test case: a field of the given type and scale holding value, optionally with a format on
// the model's column and one on the field.
struct DisplayCase
{
    const char* what;
    TDADataType type;
    // Passed to SetDecimalScale; for example scale 2 shows 3.14159 as "3.14", and scale 3 pads 2.5
    // to "2.500".
    int scale;
    Variant value;
    const char* displayFormat; // the column's own; nullptr: the field's rules
    // The text expected from the model cell and from DisplayTextOf, and also from DisplayText when
    // the case has no column format.
    const char* expected;
    const char* fieldFormat = nullptr; // the field's "Properties.DisplayFormat"
};

} // namespace

// A grid cell, the field's DisplayText and DisplayTextOf give one text for a value.
TEST(ModelDisplayText, CellsShowTheFieldsDisplayText)
{
    const QDateTime noon(QDate(2024, 2, 29), QTime(8, 5, 9));
    const QDateTime midnight(QDate(2024, 2, 29), QTime(0, 0));
    const auto money = [](const char* s) {
        return Variant::fromValue(rtl::Currency::Parse(QLatin1String(s)));
    };
    // A column format wins over the field's: 1580.9735 with ",0.000元" on the field but "0.0" on
    // the column shows "1581.0". A four-decimal currency without any format still shows two
    // decimals, 580.9735 as "580.97".
    const std::vector<DisplayCase> cases = {
        {"Boolean true", TDADataType::datBoolean, 0, true, nullptr, "True"},
        {"Boolean false", TDADataType::datBoolean, 0, false, nullptr, "False"},
        {"float with scale", TDADataType::datFloat, 2, 3.14159, nullptr, "3.14"},
        {"float with scale pads", TDADataType::datFloat, 3, 2.5, nullptr, "2.500"},
        {"float without scale", TDADataType::datFloat, 0, 1.0 / 8, nullptr, "0.125"},
        {"currency, two decimals by default", TDADataType::datCurrency, 0, money("12.5"), nullptr, "12.50"},
        {"currency kept with four decimals shows two", TDADataType::datCurrency, 4, money("580.9735"),
         nullptr, "580.97"},
        {"date (midnight)", TDADataType::datDateTime, 0, midnight, nullptr, "2024-02-29"},
        {"date-time", TDADataType::datDateTime, 0, noon, nullptr, "2024-02-29 08:05:09"},
        {"null", TDADataType::datInteger, 0, rtl::Null(), nullptr, ""},
        {"null Boolean", TDADataType::datBoolean, 0, rtl::Null(), nullptr, ""},
        {"text", TDADataType::datWideString, 0, QStringLiteral("张三"), nullptr, "张三"},
        {"integer", TDADataType::datInteger, 0, 42, nullptr, "42"},
        {"column format on a float", TDADataType::datFloat, 2, 1234.5, "#,##0.000", "1,234.500"},
        {"column format on currency", TDADataType::datCurrency, 0, money("12.5"), "0.0", "12.5"},
        {"column format on a date", TDADataType::datDateTime, 0, noon, "yyyy/mm/dd", "2024/02/29"},
        {"column format on null", TDADataType::datFloat, 0, rtl::Null(), "0.00", ""},
        {"column format ignored by text", TDADataType::datWideString, 0, QStringLiteral("a"), "0.00", "a"},
        {"negative amount", TDADataType::datCurrency, 4, money("-781.5575"), nullptr, "-781.56"},
        {"currency with its display format", TDADataType::datCurrency, 4, money("1580.9735"), nullptr,
         "1,580.974元", ",0.000元"},
        {"column format over the field's", TDADataType::datCurrency, 4, money("1580.9735"), "0.0", "1581.0",
         ",0.000元"},
        {"float with its display format", TDADataType::datFloat, 2, 0.5, nullptr, "0.500", "0.000"},
        {"integer with its display format", TDADataType::datInteger, 0, 7, nullptr, "No.007", "'No.'000"},
        {"text ignores a display format", TDADataType::datWideString, 0, QStringLiteral("12.5"), nullptr,
         "12.5", "0.00"},
        {"blank display format", TDADataType::datCurrency, 4, money("19.0265"), nullptr, "19.03", " "},
    };

    // This test has no fixture, so it clears and installs the warning collector itself.
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    TDADataTable table;
    TDADataSource source(nullptr, &table);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each case gets its own field, F0, F1, and so on, so field i and case i share an index.
        TDAField* f = table.AddField(QStringLiteral("F%1").arg(i), cases[i].type, 20);
        f->SetDecimalScale(cases[i].scale);
        if (cases[i].fieldFormat)
            f->CustomAttributes().SetValues(QStringLiteral("Properties.DisplayFormat"),
                                            QString::fromUtf8(cases[i].fieldFormat));
    }
    TDATableModel model(&source);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    table.Open();
    // One record holds every case's value, so row 0 is the only row checked.
    table.Append();
    for (std::size_t i = 0; i < cases.size(); ++i)
        table.Fields(int(i))->SetValue(cases[i].value);
    table.Post();
    // Column formats are set by field name after the data is posted; only cases with a
    // displayFormat get one.
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i].displayFormat)
            model.SetDisplayFormat(table.Fields(int(i))->Name(), QLatin1String(cases[i].displayFormat));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const DisplayCase& c = cases[i];
        const TDAField* f = table.Fields(int(i));
        const QString expected = QString::fromUtf8(c.expected);
        const QString format = c.displayFormat ? QLatin1String(c.displayFormat) : QString();
        // The column is found through ColumnOfField rather than assumed to equal i.
        EXPECT_EQ(model.data(model.index(0, model.ColumnOfField(f))).toString(), expected) << c.what;
        EXPECT_EQ(f->DisplayTextOf(f->Value(), format), expected) << c.what;
        // DisplayText is checked only without a column format, because the field's own text does
        // not see the model's column format.
        if (!c.displayFormat) {
            EXPECT_EQ(f->DisplayText(), expected) << c.what;
        }
    }

    // Taking the column's format away gives the field's rules back.
    QSignalSpy changed(&model, &TDATableModel::dataChanged);
    // Clearing F13's format emits a single dataChanged, and the cell falls back to the field's
    // scale 2: 1234.5 shows as "1234.50".
    model.SetDisplayFormat(QStringLiteral("F13"), QString());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(0, 13)).toString(), QStringLiteral("1234.50"));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
}
