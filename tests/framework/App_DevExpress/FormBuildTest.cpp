/*
 * Tests how TDevExpressModule builds data-aware editors and form layouts from a table's field
 * attributes, using a module without an application core. BuildFormView2 lays the listed fields
 * out as borderless horizontal row groups. It starts a new row when BeginsLayer, or the table's
 * DefaultBeginsLayer, allows it, and a captioned section at a BandCaption. BuildFormEditor picks
 * the editor kind, width, tab stop and style from the attributes. Each test adds fields, calls
 * Open to get one posted row, then builds and walks the layout tree through the fixture's helpers.
 */
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/dbeditors/DBComboEdits.h"
#include "platform/widgets/dbeditors/DBEditClasses.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/dbeditors/DBGroupEdits.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

using da::TDADataType;

namespace {

// A module of its own (no application core) and a table whose attributes each test sets.
struct FormBuild : ::testing::Test
{
    TDevExpressModule module;
    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};
    TdxLayoutControl layout;

    // Every field gets the display label name + 名, which the built item caption shows followed by
    // a colon. String fields are size 20.
    da::TDAField* AddField(const QString& name, const QStringList& attributes = {},
                           TDADataType type = TDADataType::datString)
    {
        da::TDAField* f = table.AddField(name, type, type == TDADataType::datString ? 20 : 0);
        f->SetDisplayLabel(name + QStringLiteral("名"));
        f->CustomAttributes().SetLines(attributes);
        return f;
    }
    // Appends and posts one empty row, so editors have a current record to bind to and write into.
    void Open()
    {
        table.Open();
        table.Append();
        table.Post();
    }
    TdxLayoutGroup* Root() const { return layout.Items(); }
    // qobject_cast returns null for an item of the other kind, so tests can tell row groups from
    // editor items.
    static TdxLayoutGroup* Group(TdxCustomLayoutItem* item) { return qobject_cast<TdxLayoutGroup*>(item); }
    static TdxLayoutItem* Item(TdxCustomLayoutItem* item) { return qobject_cast<TdxLayoutItem*>(item); }
    // Returns the data field of the item's editor, or an empty string when its control is no
    // TcxCustomEdit. The item must be a layout item, since Item's result is dereferenced.
    static QString Field(TdxCustomLayoutItem* item)
    {
        auto* edit = qobject_cast<TcxCustomEdit*>(Item(item)->Control());
        return edit ? edit->DataBinding()->DataField() : QString();
    }
    // Builds one editor for the named field into layout. A width of 0 leaves the width to the
    // attributes and defaults, as EditorWidths traces.
    TcxCustomEdit* Editor(const QString& field, int width = 0)
    {
        return module.BuildFormEditor(&source, table.FieldByName(field), &layout, width);
    }
};

// B has BeginsLayer=False and joins A's row, while C begins a new row by default, giving two rows.
TEST_F(FormBuild, RowsFollowBeginsLayer)
{
    AddField(QStringLiteral("A"));
    AddField(QStringLiteral("B"), {QStringLiteral("BeginsLayer=False")});
    AddField(QStringLiteral("C"));
    Open();
    module.BuildFormView2(Root(), &source, {"A", "B", "C"}, 0, false);
    ASSERT_EQ(Root()->Count(), 2) << "two rows";
    TdxLayoutGroup* first = Group(Root()->Items(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->LayoutDirection(), ldHorizontal);
    EXPECT_FALSE(first->ShowBorder());
    ASSERT_EQ(first->Count(), 2);
    EXPECT_EQ(Field(first->Items(0)), QStringLiteral("A"));
    EXPECT_EQ(Field(first->Items(1)), QStringLiteral("B"));
    EXPECT_EQ(Item(first->Items(0))->Caption(), QStringLiteral("A名:"));
    EXPECT_EQ(Item(first->Items(0))->AlignVert(), avCenter);
    TdxLayoutGroup* second = Group(Root()->Items(1));
    ASSERT_EQ(second->Count(), 1);
    EXPECT_EQ(Field(second->Items(0)), QStringLiteral("C"));
}

// With the last argument true, the BandCaption field C opens a captioned section. D, which does
// not begin a layer, stays in C's row inside that section.
TEST_F(FormBuild, BandCaptionStartsASection)
{
    AddField(QStringLiteral("A"));
    AddField(QStringLiteral("B"), {QStringLiteral("BeginsLayer=False")});
    AddField(QStringLiteral("C"), {QStringLiteral("BandCaption=费用")});
    AddField(QStringLiteral("D"), {QStringLiteral("BeginsLayer=False")});
    Open();
    module.BuildFormView2(Root(), &source, {"A", "B", "C", "D"}, 0, true);
    ASSERT_EQ(Root()->Count(), 2);
    EXPECT_EQ(Group(Root()->Items(0))->Count(), 2);
    TdxLayoutGroup* section = Group(Root()->Items(1));
    ASSERT_TRUE(section);
    EXPECT_EQ(section->Caption(), QStringLiteral("费用"));
    ASSERT_EQ(section->Count(), 1) << "the section holds one row";
    TdxLayoutGroup* row = Group(section->Items(0));
    ASSERT_EQ(row->Count(), 2) << "D stands beside C within the section";
    EXPECT_EQ(Field(row->Items(0)), QStringLiteral("C"));
    EXPECT_EQ(Item(row->Items(0))->CaptionLayout(), clTop) << "captions above the editors";
}

// DefaultBeginsLayer=False makes fields join the current row unless they say otherwise, so A and B
// share row one and C, with BeginsLayer=True, opens row two. AlignHorz=True gives ahClient;
// without it the item stays parent-managed.
TEST_F(FormBuild, DefaultBeginsLayerAndAlignHorzAndMissingFields)
{
    table.CustomAttributes().SetLines({QStringLiteral("DefaultBeginsLayer=False")});
    AddField(QStringLiteral("A"));
    AddField(QStringLiteral("B"), {QStringLiteral("AlignHorz=True")});
    AddField(QStringLiteral("C"), {QStringLiteral("BeginsLayer=True")});
    Open();
    module.BuildFormView2(Root(), &source, {"A", "B", "C"}, 0, false);
    ASSERT_EQ(Root()->Count(), 2);
    EXPECT_EQ(Group(Root()->Items(0))->Count(), 2);
    EXPECT_EQ(Item(Group(Root()->Items(0))->Items(1))->AlignHorz(), ahClient);
    EXPECT_EQ(Item(Group(Root()->Items(0))->Items(0))->AlignHorz(), ahParentManaged);

    TdxLayoutControl other;
    // A listed field that the table lacks throws EDatabaseError rather than being skipped.
    EXPECT_THROW(module.BuildFormView2(other.Items(), &source, {"A", "Nope"}, 0, false), rtl::EDatabaseError);
}

// From the cases: a readable ControlWidth wins over the caller's width, the caller's nonzero width
// comes next, and 144 applies otherwise. An unreadable ControlWidth is ignored.
TEST_F(FormBuild, EditorWidths)
{
    struct Case
    {
        QStringList attributes;
        int editorWidth;
        int expected;
    };
    const QList<Case> cases{
        {{}, 0, 144},
        {{}, 120, 120},
        {{QStringLiteral("ControlWidth=200")}, 120, 200},
        {{QStringLiteral("ControlWidth=wide")}, 120, 144},
        {{QStringLiteral("ControlWidth=90")}, 0, 90},
    };
    for (int i = 0; i < cases.size(); ++i)
        AddField(QStringLiteral("F%1").arg(i), cases.at(i).attributes);
    Open();
    for (int i = 0; i < cases.size(); ++i) {
        TcxCustomEdit* edit = Editor(QStringLiteral("F%1").arg(i), cases.at(i).editorWidth);
        EXPECT_EQ(edit->minimumWidth(), cases.at(i).expected) << i;
    }
    // The table's form width when the caller gives none.
    table.CustomAttributes().SetLines({QStringLiteral("FormControlWidth=150")});
    // F0 has no ControlWidth, so with width 0 it takes the table's FormControlWidth of 150, while
    // F2's own ControlWidth of 200 still wins.
    module.BuildFormView2(Root(), &source, {"F0", "F2"}, 0, false);
    EXPECT_EQ(Item(Group(Root()->Items(0))->Items(0))->Control()->minimumWidth(), 150);
    EXPECT_EQ(Item(Group(Root()->Items(1))->Items(0))->Control()->minimumWidth(), 200);
}

// Checks the editor kind from Properties, the tab stop from Options.Editing and Options.Focusing,
// and the colours and font from the Style attributes.
TEST_F(FormBuild, KindsTabStopsAndStyles)
{
    AddField(QStringLiteral("Plain"));
    AddField(QStringLiteral("Check"), {QStringLiteral("Properties=checkbox")}, TDADataType::datInteger);
    AddField(QStringLiteral("Locked"), {QStringLiteral("Options.Editing=False")});
    AddField(QStringLiteral("Odd"), {QStringLiteral("Options.Editing=maybe")});
    AddField(QStringLiteral("NoFocus"), {QStringLiteral("Options.Focusing=False")});
    AddField(QStringLiteral("Focus"),
             {QStringLiteral("Options.Editing=False"), QStringLiteral("Options.Focusing=True")});
    AddField(QStringLiteral("Styled"),
             {QStringLiteral("Style.Color=clRed"), QStringLiteral("Style.TextColor=16711680"),
              QStringLiteral("Style.TextStyle.fsBold=True"), QStringLiteral("Style.Font.Size=big"),
              QStringLiteral("Style.Font.Name=Noto Sans CJK SC")});
    Open();

    TcxCustomEdit* plain = Editor(QStringLiteral("Plain"));
    EXPECT_EQ(plain->Kind(), TcxEditKind::TextEdit);
    EXPECT_TRUE(plain->TabStop()) << "a plain field's editor is reached with Tab";
    TcxCustomEdit* check = Editor(QStringLiteral("Check"));
    EXPECT_EQ(check->Kind(), TcxEditKind::CheckBox) << "kinds ignore case";
    EXPECT_TRUE(check->Transparent());
    // Editing=False makes the editor read-only and drops it from the Tab order, unless
    // Focusing=True puts it back.
    EXPECT_FALSE(Editor(QStringLiteral("Locked"))->TabStop());
    EXPECT_TRUE(Editor(QStringLiteral("Locked"))->ReadOnly());
    EXPECT_TRUE(Editor(QStringLiteral("Odd"))->TabStop())
        << "an unreadable Editing keeps the editor editable";
    EXPECT_FALSE(Editor(QStringLiteral("NoFocus"))->TabStop());
    EXPECT_TRUE(Editor(QStringLiteral("Focus"))->TabStop()) << "Focusing decides over Editing";

    TcxCustomEdit* styled = Editor(QStringLiteral("Styled"));
    EXPECT_EQ(styled->InnerControl()->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(styled->InnerControl()->palette().color(QPalette::Text), QColor(0, 0, 255))
        << "$00FF0000 is blue";
    EXPECT_TRUE(styled->font().bold());
    EXPECT_EQ(styled->font().pointSize(), 14) << "a size that is no number";
    EXPECT_EQ(styled->font().family(), QStringLiteral("Noto Sans CJK SC"));
    // Only the styled editor turns bold, so one field's style does not carry over to another
    // editor.
    EXPECT_FALSE(plain->font().bold());
}

// Attribute-driven editors write the stored value, not the shown text. The radio group built from
// 男=1;女=2 shows 男 and 女 but stores 1 and 2, and a checked check box stores its ValueChecked, which
// is 1 here.
TEST_F(FormBuild, AttributeEditorsStoreWhatTheyShow)
{
    AddField(QStringLiteral("Sex"),
             {QStringLiteral("Properties=RadioGroup"), QStringLiteral("Properties.Items=男=1;女=2")},
             TDADataType::datInteger);
    AddField(QStringLiteral("Visit"),
             {QStringLiteral("Properties=ComboBox"), QStringLiteral("Properties.Items=门诊;住院")});
    AddField(QStringLiteral("Paid"), {QStringLiteral("Properties=CheckBox")}, TDADataType::datInteger);
    AddField(QStringLiteral("Fee"), {QStringLiteral("Properties=CurrencyEdit")}, TDADataType::datCurrency);
    Open();

    auto* sex = qobject_cast<TcxDBRadioGroup*>(Editor(QStringLiteral("Sex")));
    ASSERT_TRUE(sex);
    ASSERT_TRUE(sex->ItemButton(1));
    EXPECT_EQ(static_cast<QAbstractButton*>(sex->ItemButton(0))->text(), QStringLiteral("男"));
    EXPECT_EQ(static_cast<QAbstractButton*>(sex->ItemButton(1))->text(), QStringLiteral("女"));
    // Selecting index 1 writes its value 2 straight into the current row's field.
    sex->SetItemIndex(1);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Sex"))->AsInteger(), 2);

    // Combo items are split on semicolons and carry no separate values.
    auto* visit = qobject_cast<TcxDBComboBox*>(Editor(QStringLiteral("Visit")));
    ASSERT_TRUE(visit);
    ASSERT_EQ(visit->ComboBox()->count(), 2);
    EXPECT_EQ(visit->ComboBox()->itemText(1), QStringLiteral("住院"));

    TcxCustomEdit* paid = Editor(QStringLiteral("Paid"));
    paid->SetEditValue(static_cast<TcxCheckBoxProperties*>(paid->Properties())->ValueChecked);
    EXPECT_TRUE(rtl::VarSameValue(table.FieldByName(QStringLiteral("Paid"))->Value(), 1));

    table.FieldByName(QStringLiteral("Fee"))->SetValue(3.5);
    EXPECT_EQ(Editor(QStringLiteral("Fee"))->Text(), QStringLiteral("3.50"))
        << "two decimals without a format";
}

TEST_F(FormBuild, FindDBControlAndControlClasses)
{
    AddField(QStringLiteral("Name"));
    AddField(QStringLiteral("Age"));
    Open();
    // Name is listed twice, so two separate editors are bound to it, in rows 0 and 2.
    module.BuildFormView2(Root(), &source, {"Name", "Age", "Name"}, 0, false);
    TcxCustomEdit* first = qobject_cast<TcxCustomEdit*>(Item(Group(Root()->Items(0))->Items(0))->Control());
    TcxCustomEdit* again = qobject_cast<TcxCustomEdit*>(Item(Group(Root()->Items(2))->Items(0))->Control());
    ASSERT_TRUE(first && again && first != again);
    // FindDBControl matches the field name ignoring case and returns the first editor found. An
    // absent name or a null layout gives null.
    EXPECT_EQ(module.FindDBControl(&layout, QStringLiteral("name")), first) << "the one met first";
    EXPECT_NE(module.FindDBControl(&layout, QStringLiteral("AGE")), nullptr);
    EXPECT_EQ(module.FindDBControl(&layout, QStringLiteral("Missing")), nullptr);
    EXPECT_EQ(module.FindDBControl(nullptr, QStringLiteral("Name")), nullptr);

    struct Case
    {
        const char* type;
        TcxEditKind kind;
    };
    // The class lookup ignores case and falls back to the text editor for an empty or unknown
    // name.
    for (const Case& c :
         {Case{"", TcxEditKind::TextEdit}, Case{"Nonsense", TcxEditKind::TextEdit},
          Case{"CHECKGROUP", TcxEditKind::CheckGroup}, Case{"lookupcombobox", TcxEditKind::LookupComboBox}})
        EXPECT_EQ(module.GetDBControlClass(QString::fromLatin1(c.type))->Kind, c.kind) << c.type;
}

} // namespace
