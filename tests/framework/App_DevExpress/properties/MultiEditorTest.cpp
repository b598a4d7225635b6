// Per-record editors: a settings table keeps, row by row, the editor description of its value.

#include "tests/framework/App_DevExpress/properties/PropertiesFixture.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using da::TDADataType;

// Adds a settings table; each row has a Name, a Value and an Editor memo whose text holds the
// attribute lines that describe how that row's Value is edited.
class MultiEditorTest : public PropertiesFixture
{
protected:
    void SetUp() override
    {
        PropertiesFixture::SetUp();
        m_settings.SetLogicalName(QStringLiteral("Sys_Setting"));
        m_settings.AddField(QStringLiteral("Name"), TDADataType::datString, 40);
        m_settings.AddField(QStringLiteral("Value"), TDADataType::datString, 200);
        m_settings.AddField(QStringLiteral("Editor"), TDADataType::datMemo);
        m_settings.Open();
        // Five rows, matching the test's expected table in this order. They are a fixed-list combo
        // with CRLF breaks, a radio group with LF breaks and caption=value items, and a row with
        // no editor text. The last two are an unknown kind with read-only and password lines, and
        // a memo with CR breaks and a non-numeric line count.
        for (const auto& [name, editor] : std::vector<std::pair<const char*, const char*>>{
                 {"就诊类型", "Properties=ComboBox\r\nProperties.Items=门诊;住院\r\nProperties."
                              "DropDownListStyle=lsFixedList"},
                 {"性别", "Properties=RadioGroup\nProperties.Items=男=1;女=2"},
                 {"备注", ""},
                 {"口令", "Properties=Gauge\nOptions.Editing=False\nProperties.EchoMode=eemPassword"},
                 {"行数", "Properties=Memo\rProperties.VisibleLineCount=lots"},
             }) {
            m_settings.Append();
            m_settings.FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(name));
            // An empty editor text is never written, so the third row's Editor field stays unset
            // rather than holding an empty string.
            if (*editor)
                m_settings.FieldByName(QStringLiteral("Editor"))->SetAsString(QString::fromUtf8(editor));
            m_settings.Post();
        }
        // Starts at the first row, since the tests walk the rows with Next.
        m_settings.First();
    }

    // Splits the current row's Editor text with AttributeLines, which the rows rely on to accept
    // CRLF, LF and CR breaks alike.
    QStringList CurrentLines() const
    {
        return TDevExpressModule::AttributeLines(
            m_settings.FieldByName(QStringLiteral("Editor"))->AsString());
    }

    da::TDADataTable m_settings;
};

// For each row, BuildMultiEditorProperties builds a new properties set from that row's lines for
// the Value field. Each row that yields a set also fires OnPropertiesBuilt once with the column,
// the field, the data source and the same lines.
TEST_F(MultiEditorTest, EachRecordGetsTheEditorItsOtherFieldDescribes)
{
    da::TDADataSource source(nullptr, &m_settings);
    da::TDAField* value = m_settings.FieldByName(QStringLiteral("Value"));
    QObject column;
    std::vector<QStringList> reported;
    // Records each callback's lines and checks that the context it passes matches the call's
    // arguments.
    m_module->OnPropertiesBuilt = [&](QObject* item, TcxCustomEditProperties*, da::TDAField* field,
                                      da::TDADataSource* dataSource, const QStringList& lines) {
        EXPECT_EQ(item, &column);
        EXPECT_EQ(field, value);
        EXPECT_EQ(dataSource, &source);
        reported.push_back(lines);
    };

    struct Expected
    {
        bool Built;
        TcxEditKind Kind;
        bool LogsBadValue;
    };
    // One entry per row. No editor text builds nothing, and the unknown kind "Gauge" builds a
    // TextEdit. The memo row builds but logs its bad line count.
    const Expected expected[] = {
        {true, TcxEditKind::ComboBox, false},  {true, TcxEditKind::RadioGroup, false},
        {false, TcxEditKind::TextEdit, false}, {true, TcxEditKind::TextEdit, false},
        {true, TcxEditKind::Memo, true},
    };
    int row = 0;
    for (; !m_settings.Eof(); m_settings.Next(), ++row) {
        SCOPED_TRACE(row);
        // A row beyond the expected table stops the test instead of indexing past the array.
        ASSERT_LT(row, int(std::size(expected)));
        const QStringList lines = CurrentLines();
        const size_t reportedBefore = reported.size();
        // Taking the log count before the call shows whether this call alone added an entry.
        const int logged = LogCount();
        std::unique_ptr<TcxCustomEditProperties> properties =
            m_module->BuildMultiEditorProperties(&column, lines, value, &source);
        EXPECT_EQ(LogCount() > logged, expected[row].LogsBadValue);
        if (!expected[row].Built) {
            EXPECT_EQ(properties, nullptr);
            EXPECT_EQ(reported.size(), reportedBefore);
            continue;
        }
        ASSERT_NE(properties, nullptr);
        EXPECT_EQ(properties->Kind(), expected[row].Kind);
        ASSERT_EQ(reported.size(), reportedBefore + 1);
        EXPECT_EQ(reported.back(), lines);
        // Each cell gets its own set; the repository's stays as designed.
        EXPECT_NE(properties.get(), m_module->GetProperties(EditKindName(properties->Kind())));
    }
    // Confirms that all five rows were visited.
    EXPECT_EQ(row, int(std::size(expected)));

    // Rewinds to check the built sets field by field.
    m_settings.First();
    auto combo = m_module->BuildMultiEditorProperties(&column, CurrentLines(), value, &source);
    ASSERT_NE(PropertiesAs<TcxComboBoxProperties>(combo.get()), nullptr);
    EXPECT_EQ(PropertiesAs<TcxComboBoxProperties>(combo.get())->Items,
              (QStringList{QStringLiteral("门诊"), QStringLiteral("住院")}));
    EXPECT_EQ(PropertiesAs<TcxComboBoxProperties>(combo.get())->DropDownListStyle,
              TcxEditDropDownListStyle::lsFixedList);
    // The combo items went only to the built copy; the repository ComboBox item keeps an empty
    // item list.
    EXPECT_TRUE(PropertiesAs<TcxComboBoxProperties>(m_module->GetProperties("ComboBox"))->Items.isEmpty());

    m_settings.Next();
    auto radio = m_module->BuildMultiEditorProperties(&column, CurrentLines(), value, &source);
    const auto* group = PropertiesAs<TcxRadioGroupProperties>(radio.get());
    ASSERT_NE(group, nullptr);
    // The items text is split on ';' into two entries, each with its caption before '=' and its
    // value after, and the value is kept as a string.
    ASSERT_EQ(group->Items.size(), 2);
    EXPECT_EQ(group->Items[0].Caption, QStringLiteral("男"));
    EXPECT_EQ(group->Items[1].Value, QVariant(QStringLiteral("2")));

    // Two Next calls step past the row without editor text to reach the Gauge row.
    m_settings.Next();
    m_settings.Next();
    auto password = m_module->BuildMultiEditorProperties(&column, CurrentLines(), value, &source);
    const auto* text = PropertiesAs<TcxTextEditProperties>(password.get());
    ASSERT_NE(text, nullptr);
    // The unknown kind falls back to TextEdit, yet the row's other lines still apply:
    // Options.Editing=False gives ReadOnly, and the echo mode is set.
    EXPECT_TRUE(text->ReadOnly);
    EXPECT_EQ(text->EchoMode, TcxEditEchoMode::eemPassword);

    m_settings.Next();
    auto memo = m_module->BuildMultiEditorProperties(&column, CurrentLines(), value, &source);
    ASSERT_NE(PropertiesAs<TcxMemoProperties>(memo.get()), nullptr);
    // "lots" cannot be read as a count, so a log entry is written (checked in the loop) and the
    // count is 2 rather than the designed Memo's 1.
    EXPECT_EQ(PropertiesAs<TcxMemoProperties>(memo.get())->VisibleLineCount, 2);
}

// The same CheckBox lines give checked and unchecked values of 1 and 0 on an integer field, but
// leave ValueChecked invalid on a string field, so these values follow the passed field's type.
// Null column and data source are accepted.
TEST_F(MultiEditorTest, TheCellsOwnFieldDecidesTheCheckBoxValues)
{
    da::TDADataTable flags;
    da::TDAField* flag = flags.AddField(QStringLiteral("Flag"), TDADataType::datInteger);
    da::TDAField* text = flags.AddField(QStringLiteral("Text"), TDADataType::datString, 10);
    const QStringList lines = TDevExpressModule::AttributeLines(QStringLiteral("Properties=CheckBox\r\n"));

    auto onInteger = m_module->BuildMultiEditorProperties(nullptr, lines, flag, nullptr);
    ASSERT_NE(PropertiesAs<TcxCheckBoxProperties>(onInteger.get()), nullptr);
    EXPECT_EQ(PropertiesAs<TcxCheckBoxProperties>(onInteger.get())->ValueChecked, QVariant(1));
    EXPECT_EQ(PropertiesAs<TcxCheckBoxProperties>(onInteger.get())->ValueUnchecked, QVariant(0));

    auto onText = m_module->BuildMultiEditorProperties(nullptr, lines, text, nullptr);
    ASSERT_NE(PropertiesAs<TcxCheckBoxProperties>(onText.get()), nullptr);
    EXPECT_FALSE(PropertiesAs<TcxCheckBoxProperties>(onText.get())->ValueChecked.isValid());
}

// Null comes back, leaving the column's own editor in place, for a null field, empty lines or only
// blank lines. An exception thrown from OnPropertiesBuilt is caught, logged with its message, and
// also gives null.
TEST_F(MultiEditorTest, FailuresLeaveTheColumnsOwnEditor)
{
    da::TDAField* value = m_settings.FieldByName(QStringLiteral("Value"));
    const QStringList lines = CurrentLines();
    EXPECT_EQ(m_module->BuildMultiEditorProperties(nullptr, lines, nullptr, nullptr), nullptr);
    EXPECT_EQ(m_module->BuildMultiEditorProperties(nullptr, {}, value, nullptr), nullptr);
    EXPECT_EQ(m_module->BuildMultiEditorProperties(
                  nullptr, TDevExpressModule::AttributeLines(QStringLiteral("\r\n\r\n")), value, nullptr),
              nullptr);

    m_module->OnPropertiesBuilt = [](QObject*, TcxCustomEditProperties*, da::TDAField*, da::TDADataSource*,
                                     const QStringList&) {
        // This message is what LastLogText must show afterwards.
        throw rtl::Exception(QStringLiteral("设置编辑器失败"));
    };
    std::unique_ptr<TcxCustomEditProperties> properties;
    // No exception may leave the call.
    EXPECT_NO_THROW(properties = m_module->BuildMultiEditorProperties(nullptr, lines, value, nullptr));
    EXPECT_EQ(properties, nullptr);
    EXPECT_EQ(LastLogText(), QStringLiteral("设置编辑器失败"));
}

} // namespace
