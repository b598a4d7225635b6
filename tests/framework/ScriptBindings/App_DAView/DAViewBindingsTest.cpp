// The App_DAView script namespace: every declaration registered and bound, and scripts that
// build and drive the real data views.
#include "tests/framework/App_DAView/DataViewFixture.h"
#include "tests/support/ScriptDeclarations.h"
#include "tests/support/TestSupport.h"

#include "framework/App_Class/views/AgeIMEDialog.h"
#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DAView/views/FormDataView.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DAView/views/PivotDataView.h"
#include "framework/ScriptBindings/App_DAView/IMPORT_App_DAView.h"

#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace pascal;

TEST(DAViewNamespace, RegistersEveryDeclarationOfTheNamespace)
{
    Registry reg;
    Register_App_DAView(reg);
    Register_App_DAView(reg); // once per registry
    // The streamed message is evaluated only when the assertion fails, so Errors().front() is read
    // only when errors exist.
    ASSERT_TRUE(reg.Resolve()) << reg.Errors().front().message.toStdString() << " in "
                               << reg.Errors().front().module.toStdString();

    // Counted from the namespace's listing: 141 class member declarations, 107 property
    // accessors (one per read-only or write-only property, two otherwise) and the four
    // methods of IPopupEditorForm; the types are the ones declared with the namespace.
    testsupport::ExpectCounts(reg.Counts(QStringLiteral("App_DAView")), {.constants = 15,
                                                                         .variables = 2,
                                                                         .enumerations = 1,
                                                                         .interfaces = 1,
                                                                         .classes = 17,
                                                                         .classReferences = 2,
                                                                         .methods = 252,
                                                                         .properties = 85,
                                                                         .routines = 3});

    // The interface's methods are listed with the routines.
    int checked = 0;
    // The returned list names declarations with no binding and must be empty. `checked` receives
    // how many declarations were examined.
    EXPECT_EQ(
        testsupport::UnboundDeclarations(reg, QStringLiteral("App_DAView"), {"IPopupEditorForm"}, &checked),
        QStringList());
    EXPECT_EQ(checked, 150);
}

// A registry with the namespace and two test routines that read a data's field and a
// field's text, which the data layer's own bindings give scripts in the client.
class DAViewScriptTest : public DataViewFixture
{
protected:
    // Each test gets a fresh registry. The DAViewTest routines are added before Resolve, so their
    // declarations bind along with the namespace.
    void SetUp() override
    {
        DataViewFixture::SetUp();
        m_reg = std::make_unique<Registry>();
        Register_App_DAView(*m_reg);
        m_reg->BeginNamespace(QStringLiteral("DAViewTest"));
        m_reg->AddRoutine(
            QStringLiteral("function DataText(AData: TCustomData; const AFieldName: string): string;"),
            BindFunction([](TCustomData* AData, QString AFieldName) {
                // A nil data yields "<nil>" instead of a dereference.
                return AData ? AData->AsString(AFieldName) : QStringLiteral("<nil>");
            }));
        m_reg->AddRoutine(
            QStringLiteral("function FieldText(AField: TDAField): string;"), BindFunction([](Value AField) {
                // The field arrives as a raw Value and is cast only when it is a host value with a
                // box whose handle is still valid. A nil or freed field therefore reads as
                // "<nil>".
                auto* field = AField.kind == ValueKind::Host && AField.box && AField.Host()->Valid()
                                  ? static_cast<da::TDAField*>(AField.Host()->ptr)
                                  : nullptr;
                return field ? field->AsString() : QStringLiteral("<nil>");
            }));
        ASSERT_TRUE(m_reg->Resolve()) << m_reg->Errors().front().message.toStdString();
    }
    void TearDown() override
    {
        // The program was built on *m_reg, so it is destroyed before the registry.
        m_program.reset();
        m_reg.reset();
        DataViewFixture::TearDown();
    }
    // Compiles and runs a script that sees `Data` (the given data).
    Program& Run(const QString& source, TCustomData* data)
    {
        // Each Run replaces the previous program, which ends any script handlers it installed.
        m_program = std::make_unique<Program>(*m_reg);
        Registry& reg = *m_reg;
        // A QPointer makes the getter yield nil once the data is destroyed, instead of a dangling
        // pointer.
        QPointer<TCustomData> given(data);
        // The setter throws, so any assignment to Data in a script raises this message at run
        // time.
        m_program->AddVariable(
            QStringLiteral("Data: TCustomData;"), [&reg, given] { return reg.WrapQObject(given.data()); },
            [](const Value&) { throw rtl::Exception(QStringLiteral("Data is read only here")); });
        EXPECT_TRUE(m_program->Compile(source)) << m_program->ErrorText().toStdString();
        // Run executes the script's main block, which is where the scripts below create their
        // views and install handlers.
        m_program->Run();
        return *m_program;
    }
    // Reads a script global and returns it only when it holds a live QObject of type T. A nil, a
    // non-host value or another class yields nullptr. Tests usually take ownership of the result,
    // because the scripts create views with a nil owner.
    template <class T> T* Global(const QString& name)
    {
        const Value v = m_program->GlobalValue(name);
        return v.kind == ValueKind::Host && v.box ? qobject_cast<T*>(v.Host()->qobject.data()) : nullptr;
    }

    std::unique_ptr<Registry> m_reg;
    std::unique_ptr<Program> m_program;
};

const QString kTableViewScript = QStringLiteral(R"(
var
  View: TTableGridDataView;

function Focused: string;
begin
  Result := FieldText(View.FieldByName('Name')) + '/' + DataText(View.ViewData, 'Category');
end;

function Move: string;
begin
  View.GoNext;
  Result := Focused;
  View.GoLast;
  Result := Result + ',' + Focused;
  View.GoFirst;
  Result := Result + ',' + Focused;
end;

begin
  View := TTableGridDataView.Create(nil);
  View.ViewData := Data;
  View.AutoEdit := True;
end.
)");

TEST_F(DAViewScriptTest, AScriptBuildsATableViewOverItsDataAndMovesThroughIt)
{
    auto data = LocalData(QString(), {"Ann/A/0", "Bob/B/0", "Cid/C/0"});
    Program& program = Run(kTableViewScript, data.get());
    // The script created the view with a nil owner, so the unique_ptr deletes it at the end of the
    // test.
    std::unique_ptr<TTableGridDataView> view(Global<TTableGridDataView>(QStringLiteral("View")));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->ViewData(), data.get());
    EXPECT_TRUE(view->AutoEdit());
    EXPECT_GT(view->TableView()->ColumnCount(), 0) << "the grid was built for the data";

    view->show();
    Settle();
    // Starting on record 0, GoNext focuses Bob, GoLast Cid and GoFirst Ann, each shown as
    // Name/Category.
    EXPECT_EQ(program.Call(QStringLiteral("Move")).toString(), QStringLiteral("Bob/B,Cid/C,Ann/A"));
    // GoFirst, the last move, leaves focus on record 0.
    EXPECT_EQ(view->DataController()->FocusedRecordIndex(), 0);
}

TEST_F(DAViewScriptTest, AFreedViewIsAClearErrorInTheScript)
{
    auto data = LocalData(QString(), {"Ann/A/0"});
    Program& program = Run(kTableViewScript, data.get());
    // The view is deleted from C++ while the script's View global still refers to it. The next use
    // must raise an error that mentions "freed".
    delete Global<TTableGridDataView>(QStringLiteral("View"));
    try {
        program.Call(QStringLiteral("Move"));
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("freed"))) << e.Message().toStdString();
    }
}

const QString kPrintScript = QStringLiteral(R"(
var
  View: TTableGridDataView;
  Printed: string;

procedure PrintOne(AData: TCustomData; AShowDialog: Boolean);
begin
  Printed := Printed + DataText(AData, 'Name');
  if AShowDialog then
    Printed := Printed + '+';
  Printed := Printed + ';';
end;

function PrintSelected: string;
begin
  Printed := '';
  View.DataPrint;
  Result := Printed;
end;

function GetPrinted: string;
begin
  Result := Printed;
end;

begin
  View := TTableGridDataView.Create(nil);
  View.ViewData := Data;
  CustomDataPrintProc := PrintOne;
end.
)");

// The script installs its own routine PrintOne as the global CustomDataPrintProc, so the view's
// DataPrint calls back into the script once per selected record.
TEST_F(DAViewScriptTest, APrintProcAssignedByAScriptPrintsEverySelectedRecordOfATableView)
{
    auto data = LocalData(QString(), {"Ann/A/0", "Bob/B/0", "Cid/C/0"});
    Program& program = Run(kPrintScript, data.get());
    std::unique_ptr<TTableGridDataView> view(Global<TTableGridDataView>(QStringLiteral("View")));
    ASSERT_TRUE(view);
    ASSERT_TRUE(CustomDataPrintProc);

    struct Case
    {
        std::vector<int> selected;
        const char* printed;
    };
    // The expected strings show that records print in the order they were selected, and that only
    // the first record printed gets AShowDialog true. For example, {2, 1, 0} gives
    // "Cid+;Bob;Ann;".
    const Case cases[] = {
        {{0, 2}, "Ann+;Cid;"},
        {{2, 1, 0}, "Cid+;Bob;Ann;"},
        {{1}, "Bob+;"},
    };
    for (const Case& c : cases) {
        // The selection is cleared on each pass, so one case's records do not carry over to the
        // next.
        view->DataController()->ClearSelection();
        for (int record : c.selected)
            view->DataController()->SelectRecord(record);
        EXPECT_EQ(program.Call(QStringLiteral("PrintSelected")).toString(), QString::fromLatin1(c.printed));
    }

    // Printing from the client (the view's print action) runs the same handler.
    view->DataController()->ClearSelection();
    view->DataController()->SelectRecord(2);
    // PrintSelected empties Printed and prints "Cid+;". The direct DataPrint that follows appends
    // to it without clearing, giving "Cid+;Cid+;".
    program.Call(QStringLiteral("PrintSelected"));
    view->DataPrint();
    EXPECT_EQ(program.Call(QStringLiteral("GetPrinted")).toString(), QStringLiteral("Cid+;Cid+;"));

    // Once the script is gone the handler cannot run: a clear error, not a crash.
    m_program.reset();
    try {
        view->DataPrint();
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("gone"))) << e.Message().toStdString();
    }
}

TEST_F(DAViewScriptTest, AScriptReadsTheInstalledPrintProcAndCanChainAndRestoreIt)
{
    QStringList calls;
    // The client's own handler is installed before the script runs, so the script's Install finds
    // it and saves it in Old.
    CustomDataPrintProc = [&calls](TCustomData* AData, bool) {
        calls << AData->AsString(QStringLiteral("Name"));
    };
    auto data = LocalData(QString(), {"Ann/A/0"});
    Program& program = Run(QStringLiteral(R"(
var
  Old: TCustomDataPrintProc;
  Mine: Integer;

procedure Counting(AData: TCustomData; AShowDialog: Boolean);
begin
  Mine := Mine + 1;
  Old(AData, AShowDialog);
end;

procedure Install;
begin
  Old := CustomDataPrintProc;
  CustomDataPrintProc := Counting;
end;

procedure Restore;
begin
  CustomDataPrintProc := Old;
end;

function Count: Integer;
begin
  Result := Mine;
end;

begin
end.
)"),
                           data.get());
    // This view comes from the fixture, not from the script. Only the print handler is the
    // script's.
    std::unique_ptr<TTableGridDataView> view(CreateView<TTableGridDataView>(nullptr));
    view->SetViewData(data.get());
    program.Call(QStringLiteral("Install"));
    view->DataPrint();
    // A single DataPrint ran Counting once (Mine = 1), and Counting forwarded to the client's
    // handler, which recorded "Ann".
    EXPECT_EQ(program.Call(QStringLiteral("Count")).toInt(), 1);
    EXPECT_EQ(calls, QStringList{QStringLiteral("Ann")}) << "the script's handler called the client's";

    // Restore must run before the program is destroyed. Otherwise CustomDataPrintProc would still
    // hold the script's routine, and the next print would raise.
    program.Call(QStringLiteral("Restore"));
    m_program.reset();
    view->DataPrint(); // the client's own handler again, without the script
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(DAViewScriptTest, AScriptCreatesADataViewOperationThatOpensItsView)
{
    auto data = LocalData(QString(), {"Ann/A/0"});
    Program& program = Run(QStringLiteral(R"(
var
  Op: TDataViewOperation;

procedure FreeIt;
begin
  Op.Free;
end;

begin
  Op := TDataViewOperation.Create(nil);
  Op.ViewData := Data;
  Op.OwnsData := True;
  Op.OwnsData := not Op.OwnsData;
end.
)"),
                           data.get());
    // The QPointer turns null when the operation is deleted, which lets the test observe that
    // FreeIt really freed it.
    QPointer<TDataViewOperation> op = Global<TDataViewOperation>(QStringLiteral("Op"));
    ASSERT_TRUE(op);
    // Creating the operation registered it with the application's operations under its GUID.
    EXPECT_EQ(AppCore->Operations()->SearchOperation(op->GUID()), op.data());
    EXPECT_EQ(op->ViewData(), data.get());
    // The operation builds its view from ViewData, and grid data gets a table view.
    auto* view = qobject_cast<TTableGridDataView*>(op->GetView());
    ASSERT_TRUE(view) << "a grid data gets the table view";
    EXPECT_EQ(view->ViewData(), data.get());

    // OwnsData was set True and then negated, so it is False when the operation is freed, and
    // freeing the operation leaves the data in place.
    program.Call(QStringLiteral("FreeIt"));
    EXPECT_TRUE(op.isNull());
    EXPECT_TRUE(data) << "the operation did not own the data";
}

TEST_F(DAViewScriptTest, ClassReferencesCreateTheClientsViews)
{
    auto data = LocalData(QString(), {"Ann/A/0"});
    Program& program = Run(QStringLiteral(R"(
var
  Made: TCustomDataView;
  Grid: TTableGridDataView;

function Make(AKind: TDataViewType): string;
var
  C: TCustomDataViewClass;
begin
  C := GetDataViewClass(AKind);
  Made := C.Create(nil);
  Made.ViewData := Data;
  Result := Made.ClassName;
end;

function SetFormClass: string;
begin
  Grid := TTableGridDataView.Create(nil);
  Grid.FormViewClass := TFormDataView;
  Result := Grid.FormView.ClassName;
end;

function PivotAnswers: string;
var
  P: TPivotDataView;
begin
  P := TPivotDataView.Create(nil);
  if P.CanInsert or P.CanEdit then Result := 'edits' else Result := 'read only';
  P.Free;
end;

begin
end.
)"),
                           data.get());
    // Each number is passed to Make as its TDataViewType argument and paired with the class that
    // GetDataViewClass must yield for it.
    const std::pair<const char*, const char*> kinds[] = {
        {"0", "TTableGridDataView"},
        {"1", "TBandGridDataView"},
        {"2", "TCardGridDataView"},
        {"6", "TFormDataView"},
    };
    for (const auto& [kind, className] : kinds) {
        SCOPED_TRACE(className);
        EXPECT_EQ(program.Call(QStringLiteral("Make"), {QString::fromLatin1(kind).toInt()}).toString(),
                  QString::fromLatin1(className));
        // Make overwrites Made on every call. This unique_ptr deletes each view before the next
        // iteration creates another.
        std::unique_ptr<TCustomDataView> made(Global<TCustomDataView>(QStringLiteral("Made")));
        ASSERT_TRUE(made);
        EXPECT_EQ(QString::fromLatin1(made->metaObject()->className()), QString::fromLatin1(className));
        EXPECT_EQ(made->ViewData(), data.get());
    }

    // Setting FormViewClass makes FormView create an instance of that class, and FormViewClass
    // then reads back as TFormDataView's metaobject.
    EXPECT_EQ(program.Call(QStringLiteral("SetFormClass")).toString(), QStringLiteral("TFormDataView"));
    std::unique_ptr<TTableGridDataView> grid(Global<TTableGridDataView>(QStringLiteral("Grid")));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->FormViewClass().MetaObject, &TFormDataView::staticMetaObject);
    // The pivot view answers False to both CanInsert and CanEdit. PivotAnswers frees it itself.
    EXPECT_EQ(program.Call(QStringLiteral("PivotAnswers")).toString(), QStringLiteral("read only"));
}

TEST_F(DAViewScriptTest, PopupEditorsRegisterByClassAndTheWrapperVariableIsTheGlobal)
{
    auto data = LocalData(QString());
    // The global wrapper is swapped for a fresh one, so registrations from this script do not
    // reach the shared one. It is put back at the end.
    TPopupEditorWrapper* saved = PopupEditorWrapper;
    auto wrapper = std::make_unique<TPopupEditorWrapper>();
    PopupEditorWrapper = wrapper.get();
    Program& program = Run(QStringLiteral(R"(
function Age: string;
var
  Form: TForm;
begin
  PopupEditorWrapper.RegisterPopupEditor('ScriptAge', TAgeIMEDialog);
  Form := PopupEditorWrapper.GetPopupEditor('ScriptAge');
  Result := Form.ClassName;
end;

procedure Plain;
begin
  PopupEditorWrapper.RegisterPopupEditor('Plain', TTableGridDataView);
end;

procedure Replace;
begin
  PopupEditorWrapper := TPopupEditorWrapper.Create(nil);
end;

begin
end.
)"),
                           data.get());
    EXPECT_EQ(program.Call(QStringLiteral("Age")).toString(), QStringLiteral("TAgeIMEDialog"));
    EXPECT_TRUE(wrapper->IsRegistered(QStringLiteral("ScriptAge")));
    // Registering a class that is not a pop-up editor form raises an error and leaves nothing
    // registered under that name.
    EXPECT_THROW(program.Call(QStringLiteral("Plain")), rtl::Exception) << "not a pop-up editor form";
    EXPECT_FALSE(wrapper->IsRegistered(QStringLiteral("Plain")));

    // Assigning the script variable writes through to the C++ global PopupEditorWrapper. The test
    // then owns and frees the new wrapper, and restores the saved one.
    program.Call(QStringLiteral("Replace"));
    EXPECT_NE(PopupEditorWrapper, wrapper.get());
    std::unique_ptr<TPopupEditorWrapper> replaced(PopupEditorWrapper);
    PopupEditorWrapper = saved;
}

TEST_F(DAViewScriptTest, TheOtherViewsWrapInfosAndPluginManagersAnswerScripts)
{
    auto data = LocalData(QString(), {"Ann/A/0"});
    QLineEdit target;
    Program& program = Run(QStringLiteral(R"(
var
  Info: TPopupEditorWrapInfo;

function Kinds: string;
var
  Chart: TChartGridDataView;
  Tree: TTreeDataView;
begin
  Chart := TChartGridDataView.Create(nil);
  Tree := TTreeDataView.Create(nil);
  Tree.ViewData := Data;
  if Chart.CanInsert then Result := 'chart inserts' else Result := 'chart read only';
  if Tree.CanQuery then Result := Result + ', tree queries';
  Chart.Free;
  Tree.Free;
end;

function Plugins: string;
var
  View: TTableGridDataView;
  Manager: TBaseLayoutViewPluginManager;
begin
  View := TTableGridDataView.Create(nil);
  Manager := TBaseLayoutViewPluginManager.Create(nil);
  if Manager.PluginGroup = nil then Result := 'no group';
  Manager.PluginGroup := View.ToolBarGroup;
  if Manager.PluginGroup = View.ToolBarGroup then Result := Result + ', tool bar';
  Manager.Free;
  View.Free;
end;

function WrapInfo(Target: TComponent): string;
begin
  Info := TPopupEditorWrapInfo.Create(Target);
  Info.DictName := 'Dict_Drug';
  Info.MultiEditorAttributes.Add('IME.FreeEditing=True');
  Result := Info.MultiEditorAttributes.Text;
end;

function ReportWithoutData: string;
begin
  try
    TReportConfigView.Create(nil);
    Result := 'created';
  except
    on E: Exception do Result := E.Message;
  end;
end;

begin
end.
)"),
                           data.get());
    // A chart view answers False to CanInsert, while a tree view with data answers True to
    // CanQuery.
    EXPECT_EQ(program.Call(QStringLiteral("Kinds")).toString(),
              QStringLiteral("chart read only, tree queries"));
    // A new plugin manager has no PluginGroup. After assignment it reads back the same group
    // object as the view's ToolBarGroup.
    EXPECT_EQ(program.Call(QStringLiteral("Plugins")).toString(), QStringLiteral("no group, tool bar"));

    // The C++ line edit is wrapped as a script value and passed in a QVariant, so that WrapInfo
    // receives it as a TComponent.
    const Value targetHandle = m_reg->WrapQObject(&target);
    const QVariant text = QVariant::fromValue(targetHandle);
    // Setting DictName adds its own "IME.DictName=" line to MultiEditorAttributes ahead of the
    // line the script added. Text ends each line with CRLF.
    EXPECT_EQ(program.Call(QStringLiteral("WrapInfo"), {text}).toString(),
              QStringLiteral("IME.DictName=Dict_Drug\r\nIME.FreeEditing=True\r\n"));
    const Value info = program.GlobalValue(QStringLiteral("Info"));
    ASSERT_EQ(info.kind, ValueKind::Host);
    // The static_cast relies on the assertion above that Info holds a host value.
    auto* wrapInfo = static_cast<TPopupEditorWrapInfo*>(info.Host()->ptr);
    EXPECT_EQ(wrapInfo->Target(), &target);
    EXPECT_EQ(wrapInfo->Attribute(QStringLiteral("IME.FreeEditing")), QStringLiteral("True"))
        << "the script changed the wrap info's own list";
    // The script left Info alive in its global, so the test frees it here.
    delete wrapInfo;

    // TReportConfigView.Create raises when no data is given, and the script's except block catches
    // that host error.
    EXPECT_TRUE(
        program.Call(QStringLiteral("ReportWithoutData")).toString().contains(QStringLiteral("Misc_Report")))
        << "the view's own error reaches the script";
}

TEST_F(DAViewScriptTest, DictionaryClassesAreTheRealOnesAndTheAbstractGridRefuses)
{
    TPopupEditorWrapper* saved = PopupEditorWrapper;
    auto wrapper = std::make_unique<TPopupEditorWrapper>();
    PopupEditorWrapper = wrapper.get();
    InitializeApp_DAView(); // registers "DictIME"
    // The guard is declared after `wrapper`, so it restores the global before the wrapper is
    // destroyed, and it also runs if an assertion returns early.
    auto restore = qScopeGuard([saved] { PopupEditorWrapper = saved; });
    auto data = LocalData(QString());
    Program& program = Run(QStringLiteral(R"(
function Manager: string;
var
  V: TDictManageView;
begin
  V := TDictManageView.Create(nil);
  V.LocateDict('No_Such_Dict');
  Result := V.ClassName;
  V.Free;
end;

function Dialog: string;
begin
  Result := DictIME.ClassName;
  if DictIME.DictData <> nil then
    Result := Result + ' with data';
end;

procedure UnknownDictionary;
begin
  DictIME.Start(nil, 'No_Such_Dict', 'TableView', '', nil);
end;

procedure GridBase;
begin
  TCustomGridDataView.Create(nil);
end;

begin
end.
)"),
                           data.get());
    // LocateDict with an unknown dictionary does not raise, because Manager returns normally.
    EXPECT_EQ(program.Call(QStringLiteral("Manager")).toString(), QStringLiteral("TDictManageView"));
    // DictIME carries no DictData here, so " with data" is not appended.
    EXPECT_EQ(program.Call(QStringLiteral("Dialog")).toString(), QStringLiteral("TDictIMEDialog"));
    const std::pair<const char*, const char*> cases[] = {
        {"UnknownDictionary", "没有找到公共数据:No_Such_Dict"},
        {"GridBase", "TCustomGridDataView is abstract"},
    };
    for (const auto& [routine, message] : cases) {
        SCOPED_TRACE(routine);
        // Each routine must raise. The message is matched by substring and decoded as UTF-8,
        // because one message is not Latin-1.
        try {
            program.Call(QString::fromLatin1(routine));
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(message))) << e.Message().toStdString();
        }
    }
}

} // namespace
