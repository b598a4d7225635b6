/*
 * Tests the pop-up editor wrapper. Attribute lines on a field such as PopupEditor=,
 * IME.SetValueField= and IME.GetValueField= decide whether WrapDataControl attaches a named lookup
 * form to a text edit, a pop-up edit or a grid column. A fake form stands in for the lookup: it
 * logs each DoModalDialog filter and target and, when allowed to choose, copies a matching
 * dictionary row into the edited table through ApplyDictValues. The fixture builds the edited
 * table with one posted row and a three-row dictionary, and registers the fake form under one
 * name. Each test then sets attributes, wraps a control and drives keys or actions. The last tests
 * cover the shared form's lifetime and the age dialog that turns an age into a birth date.
 */
#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_Class/views/AgeIMEDialog.h"

#include "tests/framework/App_Class/views/DialogFixture.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/PopupEdit.h"
#include "platform/widgets/dbeditors/DBPopupEdits.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"
#include "platform/widgets/dbeditors/EditProperties.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <memory>

using da::TDADataType;

namespace {

// A pop-up editor form that records what opened it and, when given a dictionary, chooses
// the first dictionary row whose code starts with the filter text.
class TFakeLookupForm : public QWidget, public IPopupEditorForm
{
    Q_OBJECT
public:
    // One logged lookup: the filter text the wrapper passed and the control the wrap belongs to,
    // so tests can tell which editor or grid column opened it.
    struct TCall
    {
        QString filter;
        // Compared by address only; the record never dereferences it.
        QObject* target;
    };
    // Both pointers are borrowed from the fixture. calls must be non-null because DoModalDialog
    // appends to it on every call. dictionary may be null, and then every lookup returns false.
    TFakeLookupForm(std::vector<TCall>* calls, da::TDADataTable* dictionary)
        : m_calls(calls), m_dictionary(dictionary)
    {
    }
    // The init, pop-up and close hooks do nothing, so DoModalDialog is the only hook that affects
    // the tests.
    void DoPopupInit(TPopupEditorWrapInfo*) override {}
    void DoPopup(TPopupEditorWrapInfo*) override {}
    void DoPopupClose(TPopupEditorWrapInfo*) override {}
    // Logs the call first, even when it will cancel. It then walks the dictionary from its first
    // row and applies the first row whose Code starts with the filter, ignoring case. For example,
    // filter "c" skips AMX and B12 and applies CPZ, while an empty filter matches AMX. It returns
    // false when nothing matches.
    bool DoModalDialog(TPopupEditorWrapInfo* Sender, const QString& AFilterText) override
    {
        m_calls->push_back({AFilterText, Sender->Target()});
        if (!m_dictionary || !Chooses)
            return false;
        // The cursor moves on the fixture's own dictionary, so a test that later reads its current
        // row must position it again.
        for (m_dictionary->First(); !m_dictionary->Eof(); m_dictionary->Next()) {
            if (m_dictionary->Fields(0)->AsString().startsWith(AFilterText, Qt::CaseInsensitive)) {
                Sender->ApplyDictValues(m_dictionary);
                return true;
            }
        }
        return false;
    }
    // The form is its own widget, so the QPointer checks in the lifetime tests watch this very
    // object.
    QWidget* PopupForm() override { return this; }

    bool Chooses = true; // false: every lookup is cancelled

private:
    std::vector<TCall>* m_calls;
    da::TDADataTable* m_dictionary;
};

// The edited table (DrugCode, DrugName, Note, Amount, Given) and a drug dictionary (Code,
// Name); the wrapper knows the fake form as "TestIME".
struct PopupFixture : ::testing::Test
{
    da::TDADataTable table;
    // SetUp turns AutoEdit on, and the choice test expects the browsing record to be in dsEdit
    // after a value is written.
    da::TDADataSource source{nullptr, &table};
    da::TDADataTable dictionary;
    std::vector<TFakeLookupForm::TCall> calls;
    // Declared last, so it is destroyed before calls and dictionary, which the forms it makes
    // point at. It is built in SetUp so that the factory lambda can capture this.
    std::unique_ptr<TPopupEditorWrapper> wrapper;

    // Fields are added in a fixed order that later tests reach by index: 0 DrugCode, 1 DrugName, 2
    // Note, 3 Amount, 4 Given. The one posted row holds DrugCode OLD and Amount 3, and the
    // default-receiver test checks that OLD survives.
    void SetUp() override
    {
        table.AddField(QStringLiteral("DrugCode"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("DrugName"), TDADataType::datString, 40);
        table.AddField(QStringLiteral("Note"), TDADataType::datString, 40);
        table.AddField(QStringLiteral("Amount"), TDADataType::datInteger);
        table.AddField(QStringLiteral("Given"), TDADataType::datDateTime);
        table.Open();
        table.Append();
        table.Fields(0)->SetAsString(QStringLiteral("OLD"));
        table.Fields(3)->SetAsString(QStringLiteral("3"));
        table.Post();
        table.First();
        source.SetAutoEdit(true);

        dictionary.AddField(QStringLiteral("Code"), TDADataType::datString, 20);
        dictionary.AddField(QStringLiteral("Name"), TDADataType::datString, 40);
        dictionary.Open();
        // The codes start with distinct letters A, B and C, so a one-letter filter selects exactly
        // one row.
        const QStringList rows[] = {{"AMX", "阿莫西林"}, {"B12", "维生素B12"}, {"CPZ", "头孢唑林"}};
        for (const QStringList& row : rows) {
            dictionary.Append();
            dictionary.Fields(0)->SetAsString(row.at(0));
            dictionary.Fields(1)->SetAsString(row.at(1));
            dictionary.Post();
        }
        wrapper = std::make_unique<TPopupEditorWrapper>();
        // The factory takes the wrapped control and returns a fresh fake form. The freed-form test
        // relies on it being called again after the form is deleted.
        wrapper->RegisterPopupEditor(QStringLiteral("TestIME"),
                                     [this](QObject*) { return new TFakeLookupForm(&calls, &dictionary); });
    }

    // Replaces the field's custom attribute lines, which WrapDataControl reads; the tests set them
    // before each wrap.
    void SetAttributes(const QString& field, const QStringList& lines)
    {
        table.FieldByName(field)->CustomAttributes().SetLines(lines);
    }
};

// ---- form editors -------------------------------------------------------------------------

TEST_F(PopupFixture, FirstTypedLetterDigitOrBlankOpensTheLookupAndNeverReachesTheEditor)
{
    // One keystroke scenario: whether Note allows free editing, how to type, the filters the
    // lookup should log, and the text expected to be appended to the inner line edit.
    struct Case
    {
        const char* name;
        bool freeEditing;
        std::function<void(QWidget*)> type;
        QStringList filters;
        QString editorText;
    };
    // Letters, digits and a blank open the lookup with that character as the filter and are
    // swallowed. Punctuation and committed input-method text reach the editor, and Ctrl+D opens
    // the lookup with an empty filter. With free editing on, letters go to the editor but Ctrl+D
    // still opens the lookup.
    const Case cases[] = {
        {"letter", false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_A, Qt::NoModifier); }, {"a"}, ""},
        {"capital", false, [](QWidget* w) { QTest::keyClick(w, 'B'); }, {"B"}, ""},
        {"digit", false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_7); }, {"7"}, ""},
        {"blank", false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }, {" "}, ""},
        {"punctuation passes", false, [](QWidget* w) { QTest::keyClick(w, '#'); }, {}, "#"},
        {"input method text passes",
         false,
         [](QWidget* w) {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("中文"));
             QApplication::sendEvent(w, &commit);
         },
         {},
         "中文"},
        {"Ctrl+D opens unfiltered",
         false,
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_D, Qt::ControlModifier); },
         {""},
         ""},
        {"free editing types",
         true,
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_A, Qt::NoModifier); },
         {},
         "a"},
        {"free editing keeps Ctrl+D",
         true,
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_D, Qt::ControlModifier); },
         {""},
         ""},
    };
    // Every lookup is cancelled, so no dictionary value is written and only typed text can change
    // the editor.
    dynamic_cast<TFakeLookupForm*>(wrapper->GetPopupEditor(QStringLiteral("TestIME")))->Chooses = false;
    for (const Case& c : cases) {
        calls.clear();
        // A previous case can leave the record in edit state; cancelling returns it to browse so
        // each case starts from the stored row.
        if (table.State() != da::TDatasetState::dsBrowse)
            table.Cancel();
        SetAttributes(QStringLiteral("Note"),
                      {QStringLiteral("PopupEditor=TestIME"), QStringLiteral("IME.GetValueField=Code"),
                       QStringLiteral("IME.FreeEditing=") + (c.freeEditing ? "True" : "False")});
        // A new editor per case, so each one is wrapped with the attributes just set.
        auto edit = std::make_unique<TcxDBTextEdit>();
        edit->SetDataSource(&source);
        edit->SetDataField(QStringLiteral("Note"));
        auto* info =
            wrapper->WrapDataControl(edit.get(), edit->Properties(), table.FieldByName("Note"), &source);
        ASSERT_NE(info, nullptr) << c.name;
        ASSERT_TRUE(info->Wrapped()) << c.name;
        edit->show();
        auto* line = qobject_cast<QLineEdit*>(edit->InnerControl());
        ASSERT_NE(line, nullptr);
        // The check compares against this text plus the expected addition, so it holds whatever
        // Note already contains.
        const QString before = line->text();
        c.type(line);
        QStringList filters;
        // Each logged lookup must name the editor itself as its target, not the inner line edit
        // that received the key.
        for (const auto& call : calls) {
            filters << call.filter;
            EXPECT_EQ(call.target, edit.get()) << c.name;
        }
        EXPECT_EQ(filters, c.filters) << c.name;
        EXPECT_EQ(line->text(), before + c.editorText) << c.name;
    }
}

TEST_F(PopupFixture, WrapNeedsAnEditorNameAndAgreeingFieldLists)
{
    struct Case
    {
        const char* name;
        QStringList attributes;
        bool wrapped;
    };
    // Wrapping fails without a PopupEditor line, with a name the wrapper has not registered, or
    // when SetValueField and GetValueField list different counts. Two names on each side do wrap.
    const Case cases[] = {
        {"no pop-up editor", {QStringLiteral("IME.GetValueField=Code")}, false},
        {"unknown editor", {QStringLiteral("PopupEditor=Nothing")}, false},
        {"two receivers, one source",
         {QStringLiteral("PopupEditor=TestIME"), QStringLiteral("IME.SetValueField=DrugCode;DrugName"),
          QStringLiteral("IME.GetValueField=Code")},
         false},
        {"two and two",
         {QStringLiteral("PopupEditor=TestIME"), QStringLiteral("IME.SetValueField=DrugCode;DrugName"),
          QStringLiteral("IME.GetValueField=Code;Name")},
         true},
    };
    for (const Case& c : cases) {
        // Every case reuses DrugCode, so each one overwrites the previous case's lines.
        SetAttributes(QStringLiteral("DrugCode"), c.attributes);
        calls.clear();
        auto edit = std::make_unique<TcxDBTextEdit>();
        edit->SetDataSource(&source);
        edit->SetDataField(QStringLiteral("DrugCode"));
        auto* info =
            wrapper->WrapDataControl(edit.get(), edit->Properties(), table.FieldByName("DrugCode"), &source);
        // A null info and an unwrapped info both count as not wrapped.
        EXPECT_EQ(info && info->Wrapped(), c.wrapped) << c.name;
        // A typed letter then shows the effect: exactly one lookup call only when the control was
        // wrapped.
        QTest::keyClick(edit->InnerControl(), Qt::Key_A, Qt::NoModifier);
        EXPECT_EQ(calls.size(), c.wrapped ? 1u : 0u) << c.name;
    }
}

TEST_F(PopupFixture, ChoiceCopiesEachDictionaryFieldToItsReceiver)
{
    SetAttributes(QStringLiteral("DrugCode"), {QStringLiteral("PopupEditor=TestIME"),
                                               QStringLiteral("IME.SetValueField=DrugCode;DrugName"),
                                               QStringLiteral("IME.GetValueField=Code;Name")});
    TcxDBTextEdit edit;
    edit.SetDataSource(&source);
    edit.SetDataField(QStringLiteral("DrugCode"));
    wrapper->WrapDataControl(&edit, edit.Properties(), table.FieldByName("DrugCode"), &source);
    // "c" matches only CPZ, whose Code and Name go to DrugCode and DrugName in list order.
    QTest::keyClick(edit.InnerControl(), Qt::Key_C, Qt::NoModifier);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(table.State(), da::TDatasetState::dsEdit);
    EXPECT_EQ(table.FieldByName("DrugCode")->AsString(), QStringLiteral("CPZ"));
    EXPECT_EQ(table.FieldByName("DrugName")->AsString(), QStringLiteral("头孢唑林"));
}

TEST_F(PopupFixture, OnlyTheDictionaryKeyAndTheFieldItselfByDefault)
{
    SetAttributes(QStringLiteral("DrugCode"), {QStringLiteral("PopupEditor=TestIME")});
    TcxDBTextEdit edit;
    // No data source is set on this editor; only the wrap info is inspected.
    auto* info = wrapper->WrapDataControl(&edit, edit.Properties(), table.FieldByName("DrugCode"), &source);
    ASSERT_NE(info, nullptr);
    // No dictionary is registered by name here, so no key fields are known: the wrap stays
    // and the receiver is the field itself.
    EXPECT_EQ(info->SetValueField(), QStringList({"DrugCode"}));
    EXPECT_TRUE(info->GetValueField().isEmpty());
    // Applying then refuses before writing anything.
    dictionary.First();
    // With an empty source-field list the apply throws, and DrugCode keeps the OLD value posted in
    // SetUp.
    EXPECT_THROW(info->ApplyDictValues(&dictionary), rtl::Exception);
    EXPECT_EQ(table.FieldByName("DrugCode")->AsString(), QStringLiteral("OLD"));
}

TEST_F(PopupFixture, FreeAppendingAddsTheSeparatorOnlyWhereItIsMissing)
{
    struct Case
    {
        QString before;
        QString after;
    };
    // The separator goes between the existing text and the code, is not doubled when the text
    // already ends with it, and is left out when the text is empty. So AMX and "AMX," both become
    // AMX,B12, and empty becomes B12.
    const Case cases[] = {{"AMX", "AMX,B12"}, {"AMX,", "AMX,B12"}, {"", "B12"}};
    SetAttributes(QStringLiteral("Note"),
                  {QStringLiteral("PopupEditor=TestIME"), QStringLiteral("IME.GetValueField=Code"),
                   QStringLiteral("IME.FreeAppending=True"), QStringLiteral("IME.FreeAppendChar=,")});
    TcxDBTextEdit edit;
    auto* info = wrapper->WrapDataControl(&edit, edit.Properties(), table.FieldByName("Note"), &source);
    ASSERT_TRUE(info && info->FreeAppending());
    // The cursor is placed by hand because ApplyDictValues is called directly here, without the
    // fake form's search loop.
    dictionary.First();
    dictionary.Next(); // B12
    for (const Case& c : cases) {
        // Each case edits, sets the prior text, applies and posts, so no case sees another's text.
        table.Edit();
        table.FieldByName("Note")->SetAsString(c.before);
        info->ApplyDictValues(&dictionary);
        EXPECT_EQ(table.FieldByName("Note")->AsString(), c.after) << c.before.toStdString();
        table.Post();
    }
}

TEST_F(PopupFixture, ClearingEmptiesTextsAndNullsEverythingElse)
{
    // Three receivers of different types are all fed from Code so the two lists agree in length,
    // and the clear button is enabled.
    SetAttributes(QStringLiteral("DrugCode"), {QStringLiteral("PopupEditor=TestIME"),
                                               QStringLiteral("IME.SetValueField=DrugCode;Amount;Given"),
                                               QStringLiteral("IME.GetValueField=Code;Code;Code"),
                                               QStringLiteral("IME.ClearButton=True")});
    // Given gets a value first, so the null check after clearing shows a real change.
    table.Edit();
    table.FieldByName("Given")->SetAsString(QStringLiteral("2026-01-02"));
    table.Post();
    TcxDBTextEdit edit;
    auto* info = wrapper->WrapDataControl(&edit, edit.Properties(), table.FieldByName("DrugCode"), &source);
    ASSERT_TRUE(info && info->Wrapped());
    // Clearing writes through the data source. The string receiver becomes an empty, non-null
    // string, while the integer and date-time receivers become null.
    info->ClearAction()->trigger();
    EXPECT_EQ(table.State(), da::TDatasetState::dsEdit);
    EXPECT_EQ(table.FieldByName("DrugCode")->AsString(), QString());
    EXPECT_FALSE(table.FieldByName("DrugCode")->IsNull());
    EXPECT_TRUE(table.FieldByName("Amount")->IsNull());
    EXPECT_TRUE(table.FieldByName("Given")->IsNull());
}

// ---- grid cells ---------------------------------------------------------------------------

TEST_F(PopupFixture, TwoWrappedColumnsOfOneGridInterceptAndAnUnwrappedOnePasses)
{
    // DrugCode and DrugName are wrapped; Note, the third column, stays unwrapped.
    for (const char* field : {"DrugCode", "DrugName"})
        SetAttributes(QString::fromLatin1(field),
                      {QStringLiteral("PopupEditor=TestIME"), QStringLiteral("IME.GetValueField=Code")});
    TcxGridDBTableView view;
    view.BeginUpdate();
    view.SetDataSource(&source);
    // One column per first three table fields, in field order, so a column index equals its field
    // index.
    for (int f = 0; f < 3; ++f)
        view.CreateColumn()->SetFieldName(table.Fields(f)->Name());
    view.EndUpdate();
    for (int f = 0; f < 2; ++f) {
        TcxGridColumn* column = view.Columns(f);
        auto* info = wrapper->WrapDataControl(column, column->Properties(), table.Fields(f), &source);
        ASSERT_TRUE(info && info->Wrapped());
    }
    // Each wrapped column adds one key handler to the view; the Unwrap step below expects the
    // count to drop to one.
    EXPECT_EQ(view.EditKeyHandlers().Count(), 2);
    view.resize(500, 300);
    view.show();
    QApplication::processEvents();

    QTableView* site = view.Site();
    // Closes any open cell editor, focuses row 0 of the given column, then sends the key to the
    // table view itself.
    const auto typeInto = [&](int column, Qt::Key key) {
        if (view.IsEditing())
            view.HideEditor();
        site->setCurrentIndex(site->model()->index(0, column));
        QTest::keyClick(site, key, Qt::NoModifier);
    };
    typeInto(0, Qt::Key_X);
    typeInto(1, Qt::Key_Y);
    // The filters are lower case because no Shift is sent. The targets are the columns, so the log
    // shows which column intercepted each key.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].filter, QStringLiteral("x"));
    EXPECT_EQ(calls[0].target, view.Columns(0));
    EXPECT_EQ(calls[1].filter, QStringLiteral("y"));
    EXPECT_EQ(calls[1].target, view.Columns(1));
    // Intercepted keys leave no cell editor open.
    EXPECT_FALSE(view.IsEditing());

    // Ctrl+D on the focused cell of a wrapped column.
    site->setCurrentIndex(site->model()->index(0, 1));
    QTest::keyClick(site, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].filter, QString());

    typeInto(2, Qt::Key_Z); // Note is not wrapped: its editor opens with the key
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(view.IsEditing());
    view.HideEditor();

    // Freeing one column's wrap leaves the other intercepting.
    wrapper->Unwrap(view.Columns(0));
    EXPECT_EQ(view.EditKeyHandlers().Count(), 1);
    typeInto(1, Qt::Key_Q);
    EXPECT_EQ(calls.size(), 4u);
}

// ---- the shared form ----------------------------------------------------------------------

TEST_F(PopupFixture, SharedFormOutlivesAPopupEditFreedWithItOrWithoutItDroppedDown)
{
    SetAttributes(QStringLiteral("DrugCode"),
                  {QStringLiteral("PopupEditor=TestIME"), QStringLiteral("IME.GetValueField=Code")});
    // Runs once with the pop-up closed and once dropped down at the moment its window and edit are
    // destroyed.
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped);
        QPointer<QWidget> form;
        {
            QWidget window;
            // Owned by window, so leaving the block destroys the edit.
            auto* edit = new TcxDBPopupEdit(&window);
            edit->SetDataSource(&source);
            edit->SetDataField(QStringLiteral("DrugCode"));
            auto* info =
                wrapper->WrapDataControl(edit, edit->Properties(), table.FieldByName("DrugCode"), &source);
            ASSERT_TRUE(info && info->Wrapped());
            // The form the wrapper shares for this name; the QPointer becomes null if the form is
            // deleted, which the checks after the block rely on.
            form = info->PopupEditor() ? info->PopupEditor()->PopupForm() : nullptr;
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(edit->PopupEdit()->PopupControl(), form.data());
            // Wrapping makes the form the pop-up control but leaves it without a parent while
            // closed.
            EXPECT_EQ(form->parentWidget(), nullptr) << "not parked in the drop-down window";
            window.show();
            if (dropped) {
                edit->PopupEdit()->DropDown();
                ASSERT_TRUE(edit->PopupEdit()->DroppedDown());
                // While dropped down, the form sits inside the pop-up window.
                EXPECT_EQ(form->window(), edit->PopupEdit()->PopupWindow());
            }
        }
        // After the edit and its window are gone, the form still exists without a parent and the
        // wrapper still hands it out for the name.
        ASSERT_FALSE(form.isNull()) << "freed with a pop-up edit";
        EXPECT_EQ(form->parentWidget(), nullptr);
        EXPECT_EQ(wrapper->GetPopupEditor(QStringLiteral("TestIME"))->PopupForm(), form.data());

        // Another editor still reaches the same form.
        TcxDBTextEdit other;
        other.SetDataSource(&source);
        other.SetDataField(QStringLiteral("DrugCode"));
        auto* info =
            wrapper->WrapDataControl(&other, other.Properties(), table.FieldByName("DrugCode"), &source);
        ASSERT_TRUE(info && info->Wrapped());
        calls.clear();
        // The button action opens the same form, and the logged target is the new editor.
        info->ButtonAction()->trigger();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls.front().target, &other);
    }
}

TEST_F(PopupFixture, AFreedFormIsMadeAgainForTheNextLookup)
{
    SetAttributes(QStringLiteral("DrugCode"),
                  {QStringLiteral("PopupEditor=TestIME"), QStringLiteral("IME.GetValueField=Code")});
    TcxDBTextEdit edit;
    edit.SetDataSource(&source);
    edit.SetDataField(QStringLiteral("DrugCode"));
    auto* info = wrapper->WrapDataControl(&edit, edit.Properties(), table.FieldByName("DrugCode"), &source);
    ASSERT_TRUE(info && info->Wrapped());
    // Deleting the form directly makes the wrap's PopupEditor null; triggering the button then
    // calls the factory again for a new form.
    delete info->PopupEditor()->PopupForm();
    EXPECT_EQ(info->PopupEditor(), nullptr);
    info->ButtonAction()->trigger();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(info->PopupEditor(), nullptr);
}

// ---- the age dialog -----------------------------------------------------------------------

TEST(AgeTest, BirthDateIsTodayLessTheAgeInJulianYearsRoundedToDays)
{
    const QDate today(2026, 12, 15);
    struct Case
    {
        int age;
        qint64 daysBack;
    };
    // Days back equal age times 365.25, rounded: 3 gives 1095.75, which rounds to 1096; 40 gives
    // exactly 14610; 150 gives 54787.5, which rounds to 54788.
    const Case cases[] = {{0, 0}, {1, 365}, {2, 730}, {3, 1096}, {40, 14610}, {150, 54788}};
    for (const Case& c : cases)
        EXPECT_EQ(BirthDateFromAge(c.age, today), today.addDays(-c.daysBack)) << c.age;
}

// A birthday field wrapped with the age pop-up, "today" fixed.
class AgeDialogTest : public DialogFixture
{
protected:
    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};
    TPopupEditorWrapper wrapper;
    TcxDBTextEdit edit;
    TPopupEditorWrapInfo* info = nullptr;
    TAgeIMEDialog* dialog = nullptr;
    const QDate today{2026, 12, 15};

    // Adds and posts one empty Birthday row, wraps the edit with the age pop-up, and replaces the
    // dialog's clock with a fixed date so the expected dates are stable. It uses ASSERT, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test when it fails.
    void WrapBirthday()
    {
        table.AddField(QStringLiteral("Birthday"), TDADataType::datDateTime);
        table.Open();
        table.Append();
        table.Post();
        table.FieldByName("Birthday")->CustomAttributes().SetLines({QStringLiteral("PopupEditor=AgeIME")});
        info = wrapper.WrapDataControl(&edit, edit.Properties(), table.FieldByName("Birthday"), &source);
        ASSERT_TRUE(info && info->Wrapped());
        // The age pop-up editor object is itself the dialog.
        dialog = dynamic_cast<TAgeIMEDialog*>(info->PopupEditor());
        ASSERT_NE(dialog, nullptr);
        const QDate fixedToday = today;
        dialog->SetTodaySource([fixedToday] { return fixedToday; });
    }
};

TEST_F(AgeDialogTest, ChosenAgeWritesTheBirthDateIntoTheFirstReceiver)
{
    ASSERT_NO_FATAL_FAILURE(WrapBirthday());

    // The callback sets the age to 40 and presses OK inside the modal dialog.
    RunAnswered([this](QWidget*) {
        dialog->SpinEdit()->setValue(40);
        dialog->DialogOKClick();
    });
    EXPECT_TRUE(dialog->DoModalDialog(info, QString()));
    // Forty years back is 14610 days, written into Birthday, the first and here the only receiver.
    EXPECT_EQ(table.FieldByName("Birthday")->AsDateTime().date(), today.addDays(-14610));

    // Cancel leaves the record alone.
    table.Post();
    RunAnswered([this](QWidget*) {
        dialog->SpinEdit()->setValue(3);
        dialog->DialogCancelClick();
    });
    EXPECT_FALSE(dialog->DoModalDialog(info, QString()));
    EXPECT_EQ(table.FieldByName("Birthday")->AsDateTime().date(), today.addDays(-14610));
}

TEST_F(AgeDialogTest, DigitsTypedFastAfterTheOpeningOneAllGoIntoTheAge)
{
    ASSERT_NO_FATAL_FAILURE(WrapBirthday());
    edit.show();
    QApplication::setActiveWindow(&edit);
    edit.InnerControl()->setFocus();
    Settle();

    // "7" opens the dialog (and is dropped); "4" waits in the queue; "0" comes from the window
    // system to the field's window while the dialog shows.
    int ageSeen = -1;
    // The edit's native window, used to deliver the third digit the way the window system would.
    QWindow* fieldWindow = edit.windowHandle();
    ASSERT_NE(fieldWindow, nullptr);
    // The expected 40 is the 4 followed by this 0; the opening 7 is not part of the age.
    RunAnswered([&](QWidget*) {
        QTest::keyClick(fieldWindow, '0');
        ageSeen = dialog->SpinEdit()->value();
        dialog->DialogOKClick();
    });
    // Presses and releases are posted, not sent, so they wait in the queue. processEvents then
    // delivers the 7, which opens the modal dialog while the 4 is still pending.
    for (const char digit : {'7', '4'}) {
        const int key = Qt::Key_0 + (digit - '0');
        const QString text(QLatin1Char{digit});
        QCoreApplication::postEvent(edit.InnerControl(),
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(edit.InnerControl(),
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    QCoreApplication::processEvents();

    // A single history entry shows that the later digits did not each open their own dialog.
    EXPECT_EQ(rtl::ModalSeam::History().size(), 1) << "one dialog for the whole burst";
    EXPECT_EQ(ageSeen, 40);
    EXPECT_EQ(table.FieldByName("Birthday")->AsDateTime().date(), today.addDays(-14610));
}

} // namespace

#include "PopupEditorsTest.moc"
