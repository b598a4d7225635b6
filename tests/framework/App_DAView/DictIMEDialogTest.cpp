// The dictionary pop-up over local dictionaries of the data container: a letter typed into a
// wrapped form editor or grid cell opens it filtered by that letter; the chosen row goes into
// the edited record; Cancel and OK give the focus back; show-only mode; the busy flag; the
// pop-up edit's drop-down; the size kept per dictionary; the view kinds and the access rule;
// the edited data's own DoPopupValue first; an unknown dictionary.

#include "tests/framework/App_DAView/DataViewFixture.h"

#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_Common/BaseUser.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DAView/views/TreeDataView.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/widgets/controls/PopupEdit.h"
#include "platform/widgets/dbeditors/DBPopupEdits.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"
#include "platform/widgets/dbeditors/EditProperties.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// An edited data that may answer the choice itself, as module data classes do.
class TOrderData : public TCustomData
{
    Q_OBJECT
public:
    using TCustomData::TCustomData;
    // Adds the field name and the chosen dictionary row's Code, joined by '|', to PopupValues,
    // then reports Handles as the answer. EditedDataAnswersTheChoiceFirst expects the record to
    // keep OLD when Handles is true and to take AMX when it is false.
    void DoPopupValue(const QString& AFieldName, TCustomData* ADictData, bool& AHandled) override
    {
        PopupValues << AFieldName + QLatin1Char('|') + ADictData->AsString(QStringLiteral("Code"));
        AHandled = Handles;
    }
    // Each entry has the form "DrugCode|AMX", meaning the edited field and then the Code of the
    // chosen dictionary row.
    QStringList PopupValues;
    // When true, the choice counts as handled here and the pop-up writes nothing into the record.
    bool Handles = false;
};

// A dictionary searched on the server whose query lets the window's events through while it
// waits, as a wait that shows its progress does: keys typed meanwhile arrive before the query's
// rows. Each query leaves the rows of its own text; the texts are kept in the order asked and
// in the order answered.
class TWaitingServerDict : public TCustomData
{
    Q_OBJECT
public:
    using TCustomData::TCustomData;
    // Asked is appended before the event loop runs and Answered after it. A query started by a key
    // delivered during processEvents therefore lands between the two, and the two lists fall out
    // of step.
    void DoServerFilter(const QString& AText) override
    {
        Asked << AText;
        // Runs queued events, such as posted key presses, inside this call, so more filter text
        // can arrive before this query's rows are set.
        QCoreApplication::processEvents();
        // The server's answer: the records whose pinyin initials begin with the text.
        Table()->SetFiltered(false);
        // The text is upper-cased for the PyCode match. For example, "asp" becomes "PyCode like
        // 'ASP%'", which only ASPL matches.
        Table()->SetFilter(QStringLiteral("PyCode like '%1%'").arg(AText.toUpper()));
        Table()->SetFiltered(true);
        // Answered is only appended once this query's rows are in place, so its last entry is the
        // text whose rows the view ends with.
        Answered << AText;
    }
    QStringList Asked;
    QStringList Answered;
};

// Each test gets a fresh global DataContainer and PopupEditorWrapper. TearDown frees them and puts
// the previous ones back in reverse order. The fixture also builds the Dict_Drug dictionary and
// one saved Orders record whose DrugCode is OLD.
class DictIMEFixture : public DataViewFixture
{
protected:
    void SetUp() override
    {
        DataViewFixture::SetUp();
        // The global pointer is kept so TearDown can put it back after this test's container is
        // gone.
        m_savedContainer = DataContainer;
        m_container = std::make_unique<TDataContainer>();
        DataContainer = m_container.get();
        m_savedWrapper = PopupEditorWrapper;
        // The fixture owns this wrapper and deletes it in TearDown before the saved one is put
        // back.
        PopupEditorWrapper = new TPopupEditorWrapper;
        // Runs once the fresh container and wrapper are installed, so it works with this test's
        // objects.
        InitializeApp_DAView();
        // Rows are code/name/pinyin. A typed "c" matches only CPZ/CPZ, "1" only B12, and "m" only
        // AMX/AMXL, which the tests below rely on.
        MakeDict(QStringLiteral("Dict_Drug"), QStringLiteral("Description=药品"),
                 {"AMX/阿莫西林/AMXL", "B12/维生素B12/WSSB", "CPZ/头孢唑林/TBZL", "ASP/阿司匹林/ASPL"});
        // Orders is a standalone edited record source with no owner, held by the fixture rather
        // than the container.
        orders = std::make_unique<TOrderData>(nullptr, nullptr, QString(), QStringLiteral("Orders"));
        // DrugCode, DrugName and Note are the fields that dictionary choices are written into.
        orders->CreateLocalTableFields(
            QString(), {QStringLiteral("DrugCode"), QStringLiteral("DrugName"), QStringLiteral("Note")},
            {da::TDADataType::datString, da::TDADataType::datWideString, da::TDADataType::datWideString},
            {20, 40, 40}, {QString(), QString(), QString()});
        orders->ApplyTableAttributes();
        orders->Open();
        // One saved record with DrugCode OLD lets tests check that a cancelled or handled choice
        // leaves the record unchanged.
        orders->Insert();
        orders->SetAsString(QStringLiteral("DrugCode"), QStringLiteral("OLD"));
        orders->Save();
        // With auto-edit on, writing a choice puts the record into edit state rather than failing.
        // The first test expects dsEdit afterwards.
        orders->Source()->SetAutoEdit(true);
        // IME.DictName picks the dictionary. SetValueField and GetValueField pair up by position,
        // so Code goes to DrugCode and Name goes to DrugName.
        SetDrugAttributes({QStringLiteral("IME.DictName=Dict_Drug"),
                           QStringLiteral("IME.SetValueField=DrugCode;DrugName"),
                           QStringLiteral("IME.GetValueField=Code;Name")});
    }
    void TearDown() override
    {
        // Orders is freed first, while the App_DAView layer and the container it points into still
        // exist.
        orders.reset();
        FinalizeApp_DAView();
        // Deleting the fixture's wrapper before restoring the saved pointer means the saved
        // wrapper is never deleted here.
        delete PopupEditorWrapper;
        PopupEditorWrapper = m_savedWrapper;
        m_container.reset();
        DataContainer = m_savedContainer;
        DataViewFixture::TearDown();
    }

    // A local dictionary Code, Name, PyCode in the container; rows "code/name/pinyin".
    TCustomData* MakeDict(const QString& name, const QString& attributes, const QList<const char*>& rows,
                          TCustomDataClass dataClass = nullptr)
    {
        // A given class, such as ClassOf<TWaitingServerDict>(), is registered so that Items
        // returns an instance of that class. Without one, the default registration is used.
        if (dataClass)
            DataContainer->RegisterData(nullptr, QString(), name, dataClass, 0, QString());
        else
            DataContainer->RegisterData(nullptr, QString(), name, 0, QString());
        TCustomData* dict = DataContainer->Items(name);
        // KeyFieldNames=Code always comes first. The caller's attributes follow after a ';' and
        // may be empty.
        dict->CreateLocalTableFields(
            QStringLiteral("KeyFieldNames=Code;") + attributes,
            {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("PyCode")},
            {da::TDADataType::datString, da::TDADataType::datWideString, da::TDADataType::datString},
            {20, 40, 20}, {QString(), QString(), QString()});
        dict->ApplyTableAttributes();
        dict->Open();
        for (const char* row : rows) {
            // parts.value(i) yields an empty string when a row has fewer than three parts.
            const QStringList parts = QString::fromUtf8(row).split(QLatin1Char('/'));
            dict->Insert();
            dict->SetAsString(QStringLiteral("Code"), parts.value(0));
            dict->SetAsString(QStringLiteral("Name"), parts.value(1));
            dict->SetAsString(QStringLiteral("PyCode"), parts.value(2));
            dict->Save();
        }
        // Leaves the cursor on the first row, AMX for Dict_Drug. A dialog confirmed without typing
        // picks that row.
        dict->First();
        return dict;
    }
    void SetDrugAttributes(const QStringList& lines)
    {
        // Replaces the DrugCode field's attribute lines, so a test can point the field at another
        // dictionary before wrapping.
        orders->FieldCustomAttributes(QStringLiteral("DrugCode")).SetLines(lines);
    }
    // The shared dictionary pop-up; every test goes through this one instance.
    static TDictIMEDialog* Dialog() { return DictIME(); }
    // The next modal window runs for real; drive runs once it is shown, and a dialog it
    // leaves open is cancelled.
    static void RunAnswered(const std::function<void(QWidget*)>& drive)
    {
        // CancelDialogLeftOpen runs as the fallback, so a drive that fails an ASSERT midway does
        // not leave the modal loop hanging.
        testsupport::RunNextModal(drive, CancelDialogLeftOpen);
    }
    static int VisibleRows(TDictIMEDialog* dialog)
    {
        // Card and form views are not table grids, so the cast fails for them and -1 is returned.
        auto* table = qobject_cast<TTableGridDataView*>(dialog->DataView());
        return table ? table->DataController()->RowCount() : -1;
    }
    // Posted work only: the offscreen platform's activation changes would close a drop-down.
    static void Flush()
    {
        // Repeated so that work posted by posted work also runs, without processing window-system
        // events.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }
    static QLineEdit* FilterLine(TDictIMEDialog* dialog)
    {
        // The filter's line edit is where typing continues once the dialog shows.
        return dialog->DataView()->FilterEdit()->LineEdit();
    }
    // A wrapped text editor of DrugCode in a shown, active window.
    std::unique_ptr<TcxDBTextEdit> WrappedEdit()
    {
        // Ownership goes to the caller, so the editor lives as long as the test's local variable.
        auto edit = std::make_unique<TcxDBTextEdit>();
        edit->SetDataSource(orders->Source());
        edit->SetDataField(QStringLiteral("DrugCode"));
        TPopupEditorWrapInfo* info = PopupEditorWrapper->WrapDataControl(
            edit.get(), edit->Properties(), orders->FieldByName(QStringLiteral("DrugCode")),
            orders->Source());
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros can only be used in
        // functions returning void.
        EXPECT_TRUE(info && info->Wrapped());
        edit->show();
        // Without an active window, key clicks sent to the field window would not reach the
        // editor's focus.
        QApplication::setActiveWindow(edit.get());
        edit->InnerControl()->setFocus();
        // Lets the show and the focus change take effect before the test types.
        Settle();
        return edit;
    }

    // Orders is public to the tests so they can read and reset the edited record.
    std::unique_ptr<TOrderData> orders;

private:
    std::unique_ptr<TDataContainer> m_container;
    TDataContainer* m_savedContainer = nullptr;
    TPopupEditorWrapper* m_savedWrapper = nullptr;
};

TEST_F(DictIMEFixture, LetterTypedInAFormEditorOpensTheDictionaryFilteredAndTheChoiceFillsTheRecord)
{
    auto edit = WrappedEdit();
    QWidget* line = edit->InnerControl();
    QString filterSeen;
    int rowsSeen = -1;
    bool wasBusy = false;
    // The drive is registered before the key press at the bottom, because that key opens the modal
    // loop in which the drive runs.
    RunAnswered([&](QWidget* window) {
        TDictIMEDialog* dialog = Dialog();
        // The window that runs modally is the shared pop-up itself, not a new one.
        ASSERT_EQ(window, dialog);
        filterSeen = dialog->DataView()->FilterText();
        rowsSeen = VisibleRows(dialog);
        // Busy is read while the dialog is shown; it is compared below with its value after the
        // modal loop returns.
        wasBusy = dialog->Busy();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("药品"));
        EXPECT_EQ(QApplication::focusWidget(), FilterLine(dialog)) << "typing goes on in the filter edit";
        // Narrow to one row, then Enter in the filter edit chooses it.
        QTest::keyClicks(FilterLine(dialog), QStringLiteral("pz"));
        EXPECT_EQ(VisibleRows(dialog), 1);
        Key(FilterLine(dialog), Qt::Key_Return);
    });
    // Key_C with no modifier carries the text "c", which becomes the filter's first letter.
    QTest::keyClick(line, Qt::Key_C, Qt::NoModifier);

    EXPECT_EQ(filterSeen, QStringLiteral("c"));
    EXPECT_EQ(rowsSeen, 1) << "only CPZ holds a c";
    EXPECT_TRUE(wasBusy);
    // Busy is cleared once the modal loop has returned.
    EXPECT_FALSE(Dialog()->Busy());
    // The choice is written but not saved: auto-edit left the record in edit state.
    EXPECT_EQ(orders->Table()->State(), da::TDatasetState::dsEdit);
    EXPECT_EQ(orders->AsString(QStringLiteral("DrugCode")), QStringLiteral("CPZ"));
    EXPECT_EQ(orders->AsString(QStringLiteral("DrugName")), QStringLiteral("头孢唑林"));
    // After OK, DictData still names the dictionary the choice came from. After Cancel it is
    // nullptr, as the next test checks.
    EXPECT_EQ(Dialog()->DictData(), DataContainer->Items(QStringLiteral("Dict_Drug")));
    // The focus goes back to the editor only once queued events have run.
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), line) << "OK gives the focus back to the editor";
    EXPECT_FALSE(qobject_cast<QLineEdit*>(line)->text().contains(QLatin1Char('c')))
        << "the letter opened the dictionary and did not reach the editor";
}

TEST_F(DictIMEFixture, CancelLeavesTheRecordAndGivesTheFocusBack)
{
    auto edit = WrappedEdit();
    QWidget* line = edit->InnerControl();
    // The drive cancels straight away, without looking at any rows.
    RunAnswered([&](QWidget*) { Dialog()->DialogCancelClick(); });
    QTest::keyClick(line, Qt::Key_A, Qt::NoModifier);
    // Exactly one modal loop ran, for the single key.
    EXPECT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_EQ(orders->AsString(QStringLiteral("DrugCode")), QStringLiteral("OLD"));
    // A cancelled lookup leaves no dictionary behind.
    EXPECT_EQ(Dialog()->DictData(), nullptr);
    EXPECT_FALSE(Dialog()->Busy());
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), line);
}

TEST_F(DictIMEFixture, OKWithoutARowAfterFilteringKeepsTheDialogOpen)
{
    auto edit = WrappedEdit();
    bool stillOpen = false;
    RunAnswered([&](QWidget*) {
        TDictIMEDialog* dialog = Dialog();
        // A text no row holds leaves the grid empty.
        dialog->DataView()->SetFilterText(QStringLiteral("nothing-like-this"));
        ASSERT_EQ(VisibleRows(dialog), 0);
        // With no current row, OK leaves ModalResult at mrNone and the lookup stays busy.
        dialog->DialogOKClick();
        stillOpen = dialog->ModalResult() == mrNone && dialog->Busy();
        // Closes the dialog so the key press below can return.
        dialog->DialogCancelClick();
    });
    QTest::keyClick(edit->InnerControl(), Qt::Key_Z, Qt::NoModifier);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(orders->AsString(QStringLiteral("DrugCode")), QStringLiteral("OLD"));
}

// Columns 0 and 2 are wrapped. DrugCode uses the fixture's attributes, while Note only reads Name
// and, having no SetValueField, gets Name itself. In case 1, "1" picks B12 into DrugCode. In case
// 2, "m" picks AMX's name into Note, and DrugCode keeps B12 from case 1.
TEST_F(DictIMEFixture, LetterTypedInAGridCellOpensTheDictionaryForThatColumn)
{
    orders->FieldCustomAttributes(QStringLiteral("Note"))
        .SetLines({QStringLiteral("IME.DictName=Dict_Drug"), QStringLiteral("IME.GetValueField=Name")});
    TcxGridDBTableView view;
    // Columns are created between BeginUpdate and EndUpdate, so the view lays them out once.
    view.BeginUpdate();
    view.SetDataSource(orders->Source());
    for (const char* field : {"DrugCode", "DrugName", "Note"})
        view.CreateColumn()->SetFieldName(QString::fromLatin1(field));
    view.EndUpdate();
    // Column 1, DrugName, is left unwrapped for the check at the end.
    for (int c : {0, 2}) {
        TcxGridColumn* column = view.Columns(c);
        TPopupEditorWrapInfo* info = PopupEditorWrapper->WrapDataControl(
            column, column->Properties(), orders->FieldByName(column->FieldName()), orders->Source());
        ASSERT_TRUE(info && info->Wrapped());
    }
    view.resize(600, 300);
    view.show();
    QApplication::setActiveWindow(&view);
    QTableView* site = view.Site();
    site->setFocus();
    Settle();

    struct Case
    {
        int column;
        Qt::Key key;
        QString filter;
        QString drugCode;
        QString note;
    };
    const Case cases[] = {
        {0, Qt::Key_1, QStringLiteral("1"), QStringLiteral("B12"), QString()},
        {2, Qt::Key_M, QStringLiteral("m"), QStringLiteral("B12"), QStringLiteral("阿莫西林")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // The key goes to row 0 at the column under test.
        site->setCurrentIndex(site->model()->index(0, c.column));
        QString filterSeen;
        RunAnswered([&](QWidget*) {
            filterSeen = Dialog()->DataView()->FilterText();
            ASSERT_EQ(VisibleRows(Dialog()), 1);
            Dialog()->DialogOKClick();
        });
        // Sent to the grid's table widget rather than to an editor, since no cell editor is open.
        QTest::keyClick(site, c.key, Qt::NoModifier);
        EXPECT_EQ(filterSeen, c.filter);
        EXPECT_FALSE(view.IsEditing()) << "the key went to the dictionary, not into a cell editor";
        EXPECT_EQ(orders->AsString(QStringLiteral("DrugCode")), c.drugCode);
        EXPECT_EQ(orders->AsString(QStringLiteral("Note")), c.note);
        // Lets the focus return to the grid before it is checked.
        Settle();
        EXPECT_EQ(QApplication::focusWidget(), site);
    }
    // The unwrapped column opens its own editor with the key.
    site->setCurrentIndex(site->model()->index(0, 1));
    // Q on the unwrapped DrugName column starts the grid's own cell editor.
    QTest::keyClick(site, Qt::Key_Q, Qt::NoModifier);
    EXPECT_TRUE(view.IsEditing());
    // Still two lookups in total, one from each case, so Q opened none.
    EXPECT_EQ(rtl::ModalSeam::History().size(), 2);
    // The cell editor is closed before the view is destroyed at the end of scope.
    view.HideEditor();
}

TEST_F(DictIMEFixture, LetterTypedIntoAnOpenCellEditorOpensTheDictionaryAndTheChoiceStays)
{
    orders->FieldCustomAttributes(QStringLiteral("Note"))
        .SetLines({QStringLiteral("IME.DictName=Dict_Drug"), QStringLiteral("IME.GetValueField=Name")});
    TcxGridDBTableView view;
    view.BeginUpdate();
    view.SetDataSource(orders->Source());
    for (const char* field : {"DrugCode", "DrugName", "Note"})
        view.CreateColumn()->SetFieldName(QString::fromLatin1(field));
    view.EndUpdate();
    TcxGridColumn* note = view.Columns(2);
    // Only Note is wrapped here, so DrugName's editor below is an ordinary one.
    ASSERT_TRUE(PopupEditorWrapper->WrapDataControl(
        note, note->Properties(), orders->FieldByName(QStringLiteral("Note")), orders->Source()));
    view.resize(600, 300);
    view.show();
    QApplication::setActiveWindow(&view);
    QTableView* site = view.Site();
    site->setFocus();
    Settle();

    // A click in an editing grid opens the cell editor before any key: the key is typed there.
    site->setCurrentIndex(site->model()->index(0, 2));
    // Opens the cell editor first, so the key lands in that editor rather than in the grid.
    ASSERT_TRUE(view.ShowEditor());
    Settle();
    QWidget* editor = QApplication::focusWidget();
    // A focus widget other than the grid's table shows that the cell editor holds the focus.
    ASSERT_NE(editor, site);
    QString filterSeen;
    RunAnswered([&](QWidget*) {
        filterSeen = Dialog()->DataView()->FilterText();
        ASSERT_EQ(VisibleRows(Dialog()), 1);
        Dialog()->DialogOKClick();
    });
    // M goes to the open cell editor of the wrapped Note column.
    QTest::keyClick(editor, Qt::Key_M, Qt::NoModifier);
    Settle();
    EXPECT_EQ(filterSeen, QStringLiteral("m"));
    EXPECT_FALSE(view.IsEditing()) << "the editor closed before the dictionary opened";
    EXPECT_EQ(orders->AsString(QStringLiteral("Note")), QStringLiteral("阿莫西林"))
        << "the closed editor did not write its own text over the choice";
    // One lookup for the M key.
    EXPECT_EQ(rtl::ModalSeam::History().size(), 1);

    // An unwrapped column's editor keeps its keys.
    site->setCurrentIndex(site->model()->index(0, 1));
    ASSERT_TRUE(view.ShowEditor());
    Settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::NoModifier);
    EXPECT_TRUE(view.IsEditing());
    // The history stays at one, so Q typed into DrugName's editor opened no lookup.
    EXPECT_EQ(rtl::ModalSeam::History().size(), 1);
    view.HideEditor();
}

// Posts a press and a release of each letter, as fast typing queues them: the first opens the
// dictionary while the others wait in the queue for the field.
void PostKeys(QObject* target, const QString& letters)
{
    // Only lowercase a to z map correctly, because the key is worked out from the offset from 'a'.
    for (const QChar letter : letters) {
        // Qt's letter keys are consecutive, so for example 'p' gives Key_A + 15, which is Key_P.
        const int key = Qt::Key_A + (letter.unicode() - u'a');
        // Posted rather than sent, so the keys wait in the queue until an event loop, possibly the
        // dialog's modal one, delivers them.
        QCoreApplication::postEvent(target,
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(letter)));
        QCoreApplication::postEvent(target,
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(letter)));
    }
}

TEST_F(DictIMEFixture, KeysTypedFastAllReachTheFilterInOrder)
{
    // "a" alone offers 阿莫西林 first; the whole burst (pinyin ASPL) leaves 阿司匹林 alone.
    auto edit = WrappedEdit();
    // The grid and the form editor share Orders and DrugCode's attributes, so both rounds look up
    // Dict_Drug.
    TcxGridDBTableView grid;
    grid.BeginUpdate();
    grid.SetDataSource(orders->Source());
    for (const char* field : {"DrugCode", "DrugName"})
        grid.CreateColumn()->SetFieldName(QString::fromLatin1(field));
    grid.EndUpdate();
    TcxGridColumn* codeColumn = grid.Columns(0);
    ASSERT_TRUE(PopupEditorWrapper->WrapDataControl(codeColumn, codeColumn->Properties(),
                                                    orders->FieldByName(QStringLiteral("DrugCode")),
                                                    orders->Source()));
    grid.resize(500, 200);

    // Both rounds run in one test, so ModalSeam's history builds up: one entry after the form
    // round and two after the grid round.
    for (const bool inGrid : {false, true}) {
        SCOPED_TRACE(inGrid ? "grid cell" : "form editor");
        QWidget* target = edit->InnerControl();
        if (inGrid) {
            // Hiding the form editor lets the grid's window take activation and the focus.
            edit->hide();
            grid.show();
            QApplication::setActiveWindow(&grid);
            target = grid.Site();
            grid.Site()->setCurrentIndex(grid.Site()->model()->index(0, 0));
            target->setFocus();
            Settle();
            // The form's choice is still in the edited record.
            orders->SetAsString(QStringLiteral("DrugCode"), QStringLiteral("OLD"));
        }
        QString filterSeen;
        int rowsSeen = -1;
        // Captured before the dialog shows, so the drive can still send keys to the field's
        // window.
        QWindow* fieldWindow = target->window()->windowHandle();
        ASSERT_NE(fieldWindow, nullptr);
        RunAnswered([&](QWidget*) {
            // The dialog shows, but the window system still gives the field's window the keys
            // until the window manager has moved the focus: a blocked window would drop them.
            QTest::keyClick(fieldWindow, 'l');
            filterSeen = Dialog()->DataView()->FilterText();
            rowsSeen = VisibleRows(Dialog());
            Key(FilterLine(Dialog()), Qt::Key_Return);
        });
        // "a" opens the lookup, and "s" and "p" follow through the queue. The drive then adds "l",
        // so the filter reads "aspl", which matches only the ASPL row.
        PostKeys(target, QStringLiteral("asp"));
        // The first posted key opens the modal loop inside this call, and the remaining keys are
        // delivered within that loop.
        QCoreApplication::processEvents();

        EXPECT_EQ(rtl::ModalSeam::History().size(), inGrid ? 2 : 1) << "one lookup for the whole burst";
        EXPECT_EQ(filterSeen, QStringLiteral("aspl"));
        EXPECT_EQ(rowsSeen, 1);
        EXPECT_EQ(orders->AsString(QStringLiteral("DrugCode")), QStringLiteral("ASP"));
        EXPECT_EQ(orders->AsString(QStringLiteral("DrugName")), QStringLiteral("阿司匹林"));
        // Only the form round has a line edit to check, since in the grid round the form editor is
        // hidden.
        if (auto* line = qobject_cast<QLineEdit*>(edit->InnerControl()); line && !inGrid) {
            EXPECT_EQ(line->text(), QStringLiteral("ASP")) << "no typed letter reached the editor";
        }
        // After the burst, neither round may leave a cell editor open in the grid.
        EXPECT_FALSE(grid.IsEditing()) << "no typed letter opened a cell editor";
    }
}

// The dictionary filters through DoServerFilter, and each query runs the event loop, so the keys
// "s" and "p" arrive while "a" is being answered.
TEST_F(DictIMEFixture, KeysTypedWhileTheServerIsAskedEndWithTheRowsOfTheWholeText)
{
    // "a" alone holds 阿莫西林 and 阿司匹林; the whole burst "asp" only 阿司匹林.
    auto* dict = static_cast<TWaitingServerDict*>(
        MakeDict(QStringLiteral("Dict_Waiting"), QStringLiteral("Description=药品;FilterFromServer=True"),
                 {"AMX/阿莫西林/AMXL", "B12/维生素B12/WSSB", "ASP/阿司匹林/ASPL"},
                 TCustomData::ClassOf<TWaitingServerDict>()));
    // DrugCode is pointed at the waiting dictionary before WrappedEdit wraps the field, so the
    // wrap uses these attributes.
    SetDrugAttributes({QStringLiteral("IME.DictName=Dict_Waiting"),
                       QStringLiteral("IME.SetValueField=DrugCode;DrugName"),
                       QStringLiteral("IME.GetValueField=Code;Name")});
    auto edit = WrappedEdit();
    QString filterSeen;
    int rowsSeen = -1;
    RunAnswered([&](QWidget*) {
        filterSeen = Dialog()->DataView()->FilterText();
        rowsSeen = VisibleRows(Dialog());
        Key(FilterLine(Dialog()), Qt::Key_Return);
    });
    // The whole burst waits for the field's window; the first key opens the lookup, whose
    // first query lets the others in while it waits.
    PostKeys(edit->InnerControl()->window()->windowHandle(), QStringLiteral("asp"));
    // Delivers the burst: the first key opens the dialog, and the others reach it during the
    // nested queries.
    QCoreApplication::processEvents();

    EXPECT_EQ(rtl::ModalSeam::History().size(), 1) << "one lookup for the whole burst";
    EXPECT_EQ(filterSeen, QStringLiteral("asp")) << "every key in the filter, in order";
    ASSERT_FALSE(dict->Answered.isEmpty());
    // Only the last rows count. For "asp" that leaves the one ASPL row that rowsSeen checks.
    EXPECT_EQ(dict->Answered.last(), QStringLiteral("asp")) << "the last rows are the whole text's";
    EXPECT_EQ(dict->Asked.first(), QStringLiteral("a"));
    // Compared index by index: if "as" were asked and answered inside the wait for "a", Asked
    // would read a, as while Answered read as, a, and the two lists would differ at index 0.
    for (int i = 0; i < dict->Asked.size(); ++i)
        EXPECT_EQ(dict->Asked[i], dict->Answered.value(i)) << "no query asked inside another";
    EXPECT_EQ(rowsSeen, 1);
    EXPECT_EQ(orders->AsString(QStringLiteral("DrugCode")), QStringLiteral("ASP"));
}

TEST_F(DictIMEFixture, TheFilterHoldsTheFocusFromTheMomentTheDialogShows)
{
    // A key the window system gives the pop-up at its first turn of the event loop, before any
    // posted work of the dialog has run, goes on in the filter.
    auto edit = WrappedEdit();
    QWidget* focusSeen = nullptr;
    QString filterSeen;
    // Pushed directly instead of through RunAnswered, so the timer is armed before the dialog's
    // own posted work can run.
    rtl::ModalSeam::Push([&](rtl::ModalRequest& r) {
        QWidget* window = r.window;
        // A zero timer with the window as its context fires on the loop's first turn and is
        // dropped if the window is destroyed first.
        QTimer::singleShot(0, window, [&, window] {
            focusSeen = window->focusWidget();
            // Sent to the window handle, as the window system delivers keys, rather than to a
            // chosen widget.
            QTest::keyClick(window->windowHandle(), 'p');
            filterSeen = Dialog()->DataView()->FilterText();
            // Closes the dialog so the modal loop started by r.run() returns.
            CancelDialogLeftOpen(window);
        });
        // r.run() runs the modal loop for real; its result becomes the seam's answer.
        return rtl::ModalAnswer{r.run(), {}};
    });
    QTest::keyClick(edit->InnerControl(), Qt::Key_C, Qt::NoModifier);

    EXPECT_EQ(focusSeen, FilterLine(Dialog()));
    // The opening "c" and the later "p" both sit in the filter.
    EXPECT_EQ(filterSeen, QStringLiteral("cp"));
}

TEST_F(DictIMEFixture, ColumnsFitTheWholeDictionaryBeforeTheFilterHidesRows)
{
    // Names that differ only at their end must show whole, also those the typed text hides.
    const QString longName = QStringLiteral("头孢克肟分散片（0.1g×6片/盒）");
    TCustomData* dict = DataContainer->Items(QStringLiteral("Dict_Drug"));
    // The added row's pinyin TBKFSP does not match "amx", so the filter hides it once the dialog
    // opens.
    dict->Insert();
    dict->SetAsString(QStringLiteral("Code"), QStringLiteral("TBK"));
    dict->SetAsString(QStringLiteral("Name"), longName);
    dict->SetAsString(QStringLiteral("PyCode"), QStringLiteral("TBKFSP"));
    dict->Save();
    int nameWidth = 0;
    int needed = 0;
    int dialogWidth = 0;
    int columnsWidth = 0;
    RunAnswered([&](QWidget*) {
        auto* table = qobject_cast<TTableGridDataView*>(Dialog()->DataView());
        ASSERT_TRUE(table);
        const TcxGridColumn* name = table->TableView()->GetColumnByFieldName(QStringLiteral("Name"));
        nameWidth = name->Width();
        // The width the Name column needs to show the long name whole in the grid's font.
        needed = table->TableView()->Site()->fontMetrics().horizontalAdvance(longName);
        dialogWidth = Dialog()->width();
        for (const TcxGridColumn* column : table->TableView()->VisibleColumns())
            columnsWidth += column->Width();
        Dialog()->DialogCancelClick();
    });
    // The fourth argument is the starting filter text, so the dialog opens already narrowed to
    // "amx".
    Dialog()->Start(nullptr, QStringLiteral("Dict_Drug"), QString(), QStringLiteral("amx"), {});
    // The Name column was sized over every row, including the one the filter hides.
    EXPECT_GE(nameWidth, needed);
    EXPECT_GT(dialogWidth, columnsWidth) << "a dialog never sized by the user shows its columns side by side";
}

TEST_F(DictIMEFixture, ShowOnlyModeHasNoOKAndItsCancelReadsClose)
{
    TCustomData* dict = DataContainer->Items(QStringLiteral("Dict_Drug"));
    TDictIMEDialog* dialog = Dialog();
    struct Case
    {
        bool showOnly;
        bool okVisible;
        QString cancelText;
    };
    for (const Case& c :
         {Case{true, false, QStringLiteral("关闭")}, Case{false, true, QStringLiteral("取消")}}) {
        // Starts opposite to the expected value, so a drive that never ran fails the check.
        bool okVisible = !c.okVisible;
        QString cancelText;
        RunAnswered([&](QWidget*) {
            okVisible = dialog->OKItem()->Visible();
            cancelText = dialog->CancelButton()->text();
            dialog->DialogCancelClick();
        });
        // A cancelled lookup returns false. The last argument switches show-only mode on or off.
        EXPECT_FALSE(dialog->StartIME(nullptr, dict, QString(), QString(), {}, c.showOnly));
        EXPECT_EQ(okVisible, c.okVisible) << c.showOnly;
        EXPECT_EQ(cancelText, c.cancelText) << c.showOnly;
    }
}

TEST_F(DictIMEFixture, BusyFlagRefusesASecondStartAndKeepsTheFirstLookup)
{
    TCustomData* dict = DataContainer->Items(QStringLiteral("Dict_Drug"));
    MakeDict(QStringLiteral("Dict_Unit"), QStringLiteral("Description=单位"), {"BOX/盒/H"});
    TDictIMEDialog* dialog = Dialog();
    bool second = true;
    bool kept = false;
    RunAnswered([&](QWidget*) {
        TCustomDataView* shown = dialog->DataView();
        // A second start while the first lookup is still shown must be refused without switching
        // the view.
        second = dialog->Start(nullptr, QStringLiteral("Dict_Unit"), QString(), QString(), {});
        kept = dialog->DataView() == shown && dialog->DataViewItem()->Control() == shown &&
               shown->ViewData() == dict && shown->FilterText() == QStringLiteral("a");
        dialog->DialogOKClick();
    });
    // Start returns true because the lookup ended with OK.
    EXPECT_TRUE(dialog->Start(nullptr, QStringLiteral("Dict_Drug"), QString(), QStringLiteral(" a "), {}));
    EXPECT_FALSE(second);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(dialog->Busy());
    // Once the lookup is over the next start runs.
    RunAnswered([&](QWidget*) { dialog->DialogCancelClick(); });
    // Once the first lookup is over, Start runs again and returns false because this time the
    // dialog is cancelled.
    EXPECT_FALSE(dialog->Start(nullptr, QStringLiteral("Dict_Unit"), QString(), QString(), {}));
    // Two modal loops ran, so the refused start at 564 opened none.
    EXPECT_EQ(rtl::ModalSeam::History().size(), 2);
    EXPECT_EQ(dialog->DataView()->ViewData(), DataContainer->Items(QStringLiteral("Dict_Unit")));
}

TEST_F(DictIMEFixture, SizeIsKeptPerDictionary)
{
    MakeDict(QStringLiteral("Dict_Unit"), QString(), {"BOX/盒/H"});
    TDictIMEDialog* dialog = Dialog();
    // Returns the size the dialog had when shown, and optionally resizes it while open so that
    // size is kept for the next start of that dictionary.
    const auto run = [&](const QString& name, const QSize& resizeTo) {
        QSize shownWith;
        RunAnswered([&](QWidget*) {
            shownWith = dialog->size();
            // An invalid QSize means the dialog is left as shown.
            if (resizeTo.isValid()) {
                dialog->resize(resizeTo);
                Settle();
            }
            dialog->DialogCancelClick();
        });
        dialog->Start(nullptr, name, QString(), QString(), {});
        return shownWith;
    };
    // Both dictionaries first open at 480×320. Each then remembers its own resize: 700×450 for
    // Dict_Drug and 560×380 for Dict_Unit.
    EXPECT_EQ(run(QStringLiteral("Dict_Drug"), QSize(700, 450)), QSize(480, 320));
    EXPECT_EQ(run(QStringLiteral("Dict_Unit"), QSize(560, 380)), QSize(480, 320)) << "its own size";
    EXPECT_EQ(run(QStringLiteral("Dict_Drug"), QSize()), QSize(700, 450));
    EXPECT_EQ(run(QStringLiteral("Dict_Unit"), QSize()), QSize(560, 380));
    // Each size is stored in the user's ini, in a section named after the dictionary.
    rtl::TIniFile* ini = AppCore->UserIni();
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Dict_Drug"), QStringLiteral("PopupWidth_"), 0), 700);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Dict_Drug"), QStringLiteral("PopupHeight_"), 0), 450);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Dict_Unit"), QStringLiteral("PopupWidth_"), 0), 560);
}

TEST_F(DictIMEFixture, PopupEditDropsTheDictionaryDownAndEnterChoosesAndMovesOn)
{
    // Sets the same attributes as the fixture, so this edit fills DrugCode and DrugName.
    SetDrugAttributes({QStringLiteral("IME.DictName=Dict_Drug"),
                       QStringLiteral("IME.SetValueField=DrugCode;DrugName"),
                       QStringLiteral("IME.GetValueField=Code;Name")});
    QWidget form;
    TcxDBPopupEdit edit(&form);
    edit.SetDataSource(orders->Source());
    edit.SetDataField(QStringLiteral("DrugCode"));
    TPopupEditorWrapInfo* info = PopupEditorWrapper->WrapDataControl(
        &edit, edit.Properties(), orders->FieldByName(QStringLiteral("DrugCode")), orders->Source());
    ASSERT_TRUE(info && info->Wrapped());
    form.resize(300, 80);
    form.move(0, 0);
    form.show();
    QApplication::setActiveWindow(&form);
    edit.PopupEdit()->LineEdit()->setFocus();
    Settle();

    // A drop-down rather than a modal loop, so no drive runs and the test works with the dialog
    // directly.
    edit.PopupEdit()->DropDown();
    // Posted work is run without processing window events, which would close the drop-down.
    Flush();
    TDictIMEDialog* dialog = Dialog();
    ASSERT_TRUE(edit.PopupEdit()->DroppedDown());
    EXPECT_TRUE(dialog->PopupMode());
    EXPECT_TRUE(dialog->Busy());
    // In popup mode the shared dialog lives inside the drop-down window.
    EXPECT_EQ(dialog->parentWidget(), edit.PopupEdit()->PopupWindow());
    EXPECT_EQ(dialog->size(), QSize(480, 320)) << "the drop-down takes the dictionary's size";
    // The global point at the edit's bottom-left corner, which the drop-down window should sit on.
    const QPoint below = edit.PopupEdit()->mapToGlobal(QPoint(0, edit.PopupEdit()->height()));
    // (The offscreen platform may still move the form by its frame margin meanwhile.)
    EXPECT_LE((edit.PopupEdit()->PopupWindow()->pos() - below).manhattanLength(), 6)
        << "it drops down under the field";
    EXPECT_EQ(QApplication::focusWidget(), FilterLine(dialog)) << "it takes typing at once";

    // "b1" leaves only the B12 row.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("b1"));
    EXPECT_EQ(VisibleRows(dialog), 1);
    Key(FilterLine(dialog), Qt::Key_Return);
    Flush();
    EXPECT_FALSE(edit.PopupEdit()->DroppedDown());
    EXPECT_FALSE(dialog->Busy());
    EXPECT_EQ(orders->AsString(QStringLiteral("DrugCode")), QStringLiteral("B12"));
    EXPECT_EQ(orders->AsString(QStringLiteral("DrugName")), QStringLiteral("维生素B12"));
    // Choosing stores the size even without a resize, here the default width of 480.
    EXPECT_EQ(AppCore->UserIni()->ReadInteger(QStringLiteral("Dict_Drug"), QStringLiteral("PopupWidth_"), 0),
              480);

    // Esc closes it without a choice and the focus is back in the field.
    orders->Save();
    // The record was saved above, so Esc can be checked against a stored B12.
    edit.PopupEdit()->DropDown();
    Flush();
    ASSERT_TRUE(edit.PopupEdit()->DroppedDown());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(edit.PopupEdit()->DroppedDown());
    EXPECT_FALSE(dialog->Busy());
    EXPECT_EQ(orders->AsString(QStringLiteral("DrugCode")), QStringLiteral("B12"));
    EXPECT_EQ(QApplication::focusWidget(), edit.PopupEdit()->LineEdit());
}

// The view kind comes from IME.ViewName and is matched without case. An unknown kind falls back to
// TableView, and a name passed to StartIME overrides the attribute.
TEST_F(DictIMEFixture, ViewKindComesFromTheDictionaryAndUnknownKindsShowATable)
{
    struct Case
    {
        const char* attribute;
        const char* viewName; // given to StartIME
        const char* kind;
        const char* className;
    };
    const Case cases[] = {
        {"", "", "TableView", "TTableGridDataView"},
        {"IME.ViewName=CardView", "", "CardView", "TCardGridDataView"},
        {"IME.ViewName=formview", "", "FormView", "TFormDataView"},
        {"IME.ViewName=PictureView", "", "TableView", "TTableGridDataView"},
        {"IME.ViewName=CardView", "TableView", "TableView", "TTableGridDataView"},
    };
    TDictIMEDialog* dialog = Dialog();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        // Each case gets its own dictionary, so no attribute carries over from an earlier case.
        TCustomData* dict =
            MakeDict(QStringLiteral("Dict_K%1").arg(++n), QString::fromLatin1(c.attribute), {"X1/一/Y"});
        QString shown;
        QString name;
        RunAnswered([&](QWidget*) {
            shown = dialog->DataView()->ClassName();
            name = dialog->DataView()->objectName();
            dialog->DialogCancelClick();
        });
        // The third argument is the view name, which in the last case overrides CardView with
        // TableView.
        dialog->StartIME(nullptr, dict, QString::fromLatin1(c.viewName), QString(), {}, false);
        EXPECT_EQ(shown, QLatin1String(c.className));
        EXPECT_EQ(name, QStringLiteral("DataView_") + QLatin1String(c.kind));
    }
    // One view per kind, reused.
    QStringList views;
    // PictureView fell back to the table view, so only three named views exist.
    for (TCustomDataView* view : dialog->findChildren<TCustomDataView*>())
        if (view->objectName().startsWith(QStringLiteral("DataView_")))
            views << view->objectName();
    views.sort();
    EXPECT_EQ(views, QStringList({"DataView_CardView", "DataView_FormView", "DataView_TableView"}));
    // A kind registered twice keeps its first class.
    dialog->RegisterDataView(QStringLiteral("tableview"), DataViewClassOf<TTreeDataView>());
    EXPECT_EQ(dialog->DataViewNames(), QStringList({"TableView", "CardView", "TreeView", "FormView"}));
    // Lowercase "tableview" resolves to the registered spelling "TableView".
    EXPECT_EQ(dialog->ResolveViewName(QStringLiteral("tableview")), QStringLiteral("TableView"));
}

TEST_F(DictIMEFixture, SharedDialogOutlivesThePopupEditsItServes)
{
    TDictIMEDialog* dialog = Dialog();
    // QPointer becomes null if the dialog is deleted, for example along with the drop-down window
    // of the edit below.
    QPointer<TDictIMEDialog> guarded(dialog);
    {
        TcxDBPopupEdit edit;
        edit.SetDataSource(orders->Source());
        edit.SetDataField(QStringLiteral("DrugCode"));
        ASSERT_TRUE(PopupEditorWrapper->WrapDataControl(
            &edit, edit.Properties(), orders->FieldByName(QStringLiteral("DrugCode")), orders->Source()));
        // Each wrapped popup edit gets the shared dialog as its drop-down control.
        EXPECT_EQ(edit.PopupEdit()->PopupControl(), dialog);
    }
    ASSERT_FALSE(guarded.isNull()) << "freed with a drop-down window";
    EXPECT_EQ(DictIME(), dialog);
    // Once the edit is gone, the dialog has no parent left that could delete it.
    EXPECT_EQ(dialog->parentWidget(), nullptr);
}

TEST_F(DictIMEFixture, DictionaryIsEditableOnlyWithAHeldAccessCode)
{
    TBaseUser user; // becomes AppCore's user
    // The user holds 2010 only, so Access=2010 opens editing while 3010 and no Access do not.
    user.AccessCodes().Add(QStringLiteral("2010"));
    struct Case
    {
        QString access;
        bool editing;
    };
    const Case cases[] = {
        {QString(), false}, {QStringLiteral("2010"), true}, {QStringLiteral("3010"), false}};
    TDictIMEDialog* dialog = Dialog();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access.toStdString());
        TCustomData* dict =
            MakeDict(QStringLiteral("Dict_A%1").arg(++n),
                     c.access.isEmpty() ? QString() : QStringLiteral("Access=") + c.access, {"X1/一/Y"});
        // Starts opposite to the expected value, so a drive that never ran fails the check.
        bool editing = !c.editing;
        bool inserting = !c.editing;
        RunAnswered([&](QWidget*) {
            editing = dialog->DataView()->Editing();
            // Inserting counts only when the insert action is also visible.
            inserting = dialog->DataView()->Inserting() && dialog->DataView()->InsertAction()->isVisible();
            dialog->DialogCancelClick();
        });
        dialog->StartIME(nullptr, dict, QString(), QString(), {}, false);
        EXPECT_EQ(editing, c.editing);
        EXPECT_EQ(inserting, c.editing);
    }
}

TEST_F(DictIMEFixture, EditedDataAnswersTheChoiceFirst)
{
    auto edit = WrappedEdit();
    for (const bool handles : {true, false}) {
        SCOPED_TRACE(handles);
        orders->Handles = handles;
        orders->PopupValues.clear();
        // Each round starts from the saved record with OLD, dropping the previous round's edit.
        if (orders->Table()->State() != da::TDatasetState::dsBrowse)
            orders->Cancel();
        // OK picks the row the dialog offers first; with the cursor on AMX, that is AMX.
        RunAnswered([&](QWidget*) { Dialog()->DialogOKClick(); });
        // Space counts as a typed key and opens the lookup.
        QTest::keyClick(edit->InnerControl(), Qt::Key_Space, Qt::NoModifier);
        // DoPopupValue runs once per choice, whatever Handles says.
        EXPECT_EQ(orders->PopupValues, QStringList({"DrugCode|AMX"}));
        EXPECT_EQ(orders->AsString(QStringLiteral("DrugCode")),
                  handles ? QStringLiteral("OLD") : QStringLiteral("AMX"));
    }
}

TEST_F(DictIMEFixture, UnknownDictionaryRaisesTheContainersMessage)
{
    TDictIMEDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    try {
        // Raises the container's error for an unregistered name.
        dialog->Start(nullptr, QStringLiteral("Dict_Missing"), QString(), QString(), {});
        ADD_FAILURE() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("没有找到公共数据:Dict_Missing"));
    }
    // The failed start leaves Busy false, so later starts are not refused.
    EXPECT_FALSE(dialog->Busy()) << "a failed start leaves no lookup behind";
    // No modal loop ran.
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());

    // Without the wrapper there is no dictionary pop-up at all.
    TPopupEditorWrapper* wrapper = PopupEditorWrapper;
    // With the wrapper cleared, DictIME() returns nullptr. The wrapper is put back afterwards so
    // TearDown deletes it.
    PopupEditorWrapper = nullptr;
    EXPECT_EQ(DictIME(), nullptr);
    PopupEditorWrapper = wrapper;
}

} // namespace

#include "DictIMEDialogTest.moc"
