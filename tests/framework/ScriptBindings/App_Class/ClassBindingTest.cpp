// The App_Class namespace: what it registers, and scripts driving the real dialogs, forms,
// wrappers and business printers.
#include "framework/ScriptBindings/App_Class/IMPORT_App_Class.h"
#include "tests/framework/App_Class/views/DialogFixture.h"
#include "tests/support/ScriptDeclarations.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Class/views/ControlWrappers.h"
#include "framework/App_Class/views/FileCursorList.h"
#include "framework/App_Class/views/ProgressForm.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/pascal/HostBind.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/widgets/controls/Editors.h"

#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(ClassNamespace, RegistersEveryDeclarationWithTheCountsOfTheList)
{
    pascal::Registry reg;
    Register_App_Class(reg);
    // The second call must add nothing; the exact counts below would otherwise double.
    Register_App_Class(reg); // once per registry
    ASSERT_TRUE(reg.Resolve());
    // Every recorded error fails the test with its message, even when Resolve returned true.
    for (const auto& e : reg.Errors())
        ADD_FAILURE() << e.message.toStdString();

    const pascal::NamespaceCounts c = reg.Counts(QStringLiteral("App_Class"));
    EXPECT_EQ(c.constants, 6);
    EXPECT_EQ(c.variables, 4);
    EXPECT_EQ(c.routines, 16);
    EXPECT_EQ(c.methods, 60 + 48); // the listed methods and the properties' accessors
    EXPECT_EQ(c.properties, 40);

    int checked = 0;
    // UnboundDeclarations lists each declaration of the namespace that has no binding and reports
    // how many it examined; the expected 4 + 16 + 60 = 80 covers variables, routines and listed
    // methods, so constants and properties are not part of this check.
    const QStringList missing =
        testsupport::UnboundDeclarations(reg, QStringLiteral("App_Class"), {}, &checked);
    EXPECT_EQ(checked, 4 + 16 + 60);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

// SetUp initializes App_DevExpress before App_Class, registers the namespace, and adds a test
// namespace with ClickCancel, which presses the shared progress form's Cancel button from inside a
// running script loop, plus Target, which wraps the fixture's own QObject; TearDown finalizes the
// two units in reverse order.
class ClassScript : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        InitializeApp_DevExpress();
        InitializeApp_Class();
        Register_App_Class(reg);
        reg.BeginNamespace(QStringLiteral("ClassScriptTest"));
        reg.AddRoutine(QStringLiteral("procedure ClickCancel;"),
                       pascal::BindFunction([] { ProgressForm()->CancelButton()->click(); }));
        program.AddVariable(
            QStringLiteral("Target: TComponent;"), [this] { return reg.WrapQObject(&target); }, nullptr);
    }
    void TearDown() override
    {
        FinalizeApp_Class();
        FinalizeApp_DevExpress();
        DialogFixture::TearDown();
    }
    // Compiles the program text and calls its function Check.
    QString Check(const QString& text)
    {
        // A failed compile returns an empty string, so the caller's comparison also fails with the
        // compiler's error text already reported; otherwise the main block runs before Check is
        // called.
        if (!program.Compile(text)) {
            ADD_FAILURE() << program.ErrorText().toStdString();
            return {};
        }
        program.Run();
        return program.Call(QStringLiteral("Check")).toString();
    }

    // reg is declared before program, which holds it; members are destroyed in reverse order, so
    // program goes before the registry it refers to.
    pascal::Registry reg;
    pascal::Program program{reg};
    QObject target;
};

TEST_F(ClassScript, InputQueryGivesTheTypedTextBackThroughTheVarParameterOnlyOnOK)
{
    const QString script = QStringLiteral(R"(
function Check: string;
var Value: string;
begin
  Value := '旧值';
  if DX_InputQuery('修改', '新值:', '', Value) then Result := 'OK ' + Value
  else Result := 'Cancel ' + Value;
end;
begin end.)");
    struct Case
    {
        int key;
        const char* expected;
    };
    // Return confirms: the function returns True and the var parameter receives the edited text.
    // Escape cancels: Value keeps its old text even though the dialog's text was changed before
    // the key.
    for (const Case& c : {Case{Qt::Key_Return, "OK 新值"}, Case{Qt::Key_Escape, "Cancel 旧值"}}) {
        // The callback gets the window the script opens and answers it, so Check below runs the
        // script up to that dialog.
        RunAnswered([&](QWidget* window) {
            auto* dialog = static_cast<TTextDialog*>(window);
            // The dialog starts with the variable's current value, which shows the var parameter
            // is passed in as well as out.
            EXPECT_EQ(dialog->Text(), QStringLiteral("旧值"));
            dialog->SetText(QStringLiteral("新值"));
            Key(window, c.key);
        });
        EXPECT_EQ(Check(script), QString::fromUtf8(c.expected));
    }
}

TEST_F(ClassScript, TheSharedProgressFormIsDrivenUntilDoneOrCancelled)
{
    const QString script = QStringLiteral(R"(
function Run(Steps, CancelAt: Integer): Integer;
var F: TProgressForm;
    I: Integer;
begin
  F := ProgressForm();
  F.BeginProgress;
  F.SetHintFmt('第 %d 步', [1]);
  I := 0;
  while (I < Steps) and not F.Canceled do
  begin
    Inc(I);
    F.SetProgress(Steps, I);
    if I = CancelAt then ClickCancel;
  end;
  F.EndProgress;
  Result := I;
end;
function Check: string;
begin
  Result := '';
end;
begin end.)");
    // The script is compiled once, and both cases reuse it together with the one shared progress
    // form.
    ASSERT_TRUE(program.Compile(script)) << program.ErrorText().toStdString();
    struct Case
    {
        int steps, cancelAt, done;
    };
    // In the first case CancelAt 0 never equals I, which starts at 1, so all 5 steps run. In the
    // second, Cancel is clicked at step 3, the while test sees Canceled, and the result is 3 with
    // the bar at 3 of 10.
    for (const Case& c : {Case{5, 0, 5}, Case{10, 3, 3}}) {
        EXPECT_EQ(program.Call(QStringLiteral("Run"), {c.steps, c.cancelAt}).toInt(), c.done);
        EXPECT_EQ(ProgressForm()->ProgressBar()->maximum(), c.steps);
        EXPECT_EQ(ProgressForm()->ProgressBar()->value(), c.done);
        // Canceled can still be read after EndProgress, and it is true only in the cancelled case.
        EXPECT_EQ(ProgressForm()->Canceled(), c.cancelAt != 0);
        // EndProgress ends the progress in both cases, including after a cancel.
        EXPECT_FALSE(ProgressForm()->InProgress());
    }
}

TEST_F(ClassScript, BusinessPrintersAreTheUnitsOwnAndCannotBeFreed)
{
    ASSERT_NE(BusinessPrinters, nullptr);
    // Registered and assigned from C++ so the script reads it; the printer '发票', which the script
    // registers without assigning, reads as empty, giving "HP-1||".
    BusinessPrinters->RegisterBusinessPrinter(QStringLiteral("挂号单"));
    BusinessPrinters->SetBusinessPrinter(QStringLiteral("挂号单"), QStringLiteral("HP-1"));
    const QString result = Check(QStringLiteral(R"(
function Check: string;
begin
  BusinessPrinters.RegisterBusinessPrinter('发票');
  Result := BusinessPrinters.GetBusinessPrinter('挂号单') + '|' + BusinessPrinters.GetBusinessPrinter('发票') +
    '|' + IntToStr(BusinessPrinters.Printers.Count) + '|' + sDefaultPrinter;
  try
    BusinessPrinters.Free;
  except
    on E: Exception do Result := Result + '|' + E.Message;
  end;
end;
begin end.)"));
    // The count in the script is compared with the C++ list after the script's own registration,
    // and the attempted Free raises a message that the script catches.
    EXPECT_EQ(result,
              QStringLiteral("HP-1||%1|默认打印机|The shared BusinessPrinters cannot be freed by a script")
                  .arg(BusinessPrinters->Printers().Count()));
    // The registration made by the script stays in the shared object, which survived the attempted
    // Free.
    EXPECT_GE(BusinessPrinters->Printers().IndexOfName(QStringLiteral("发票")), 0);
}

TEST_F(ClassScript, TheUnitsSharedObjectsCannotBeFreedFromAScript)
{
    struct Case
    {
        const char* statement;
        const char* message;
    };
    // Free and Destroy are both refused on a shared object; Wrap(Target) on a plain QObject raises
    // "Invalid class typecast".
    const Case cases[] = {
        {"CursorList.Free", "The shared CursorList cannot be freed by a script"},
        {"TableViewColorWrapper.Free", "The shared TableViewColorWrapper cannot be freed by a script"},
        {"TableViewColorWrapper.Destroy", "The shared TableViewColorWrapper cannot be freed by a script"},
        {"TableViewPopupMenuWrapper.Free",
         "The shared TableViewPopupMenuWrapper cannot be freed by a script"},
        {"TableViewPopupMenuWrapper.Wrap(Target)", "Invalid class typecast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const QString result = Check(QStringLiteral(R"(
function Check: string;
begin
  try
    %1;
    Result := 'no error';
  except
    on E: Exception do Result := E.Message;
  end;
end;
begin end.)")
                                         .arg(QString::fromUtf8(c.statement)));
        // startsWith, because the raised message may carry more text after the checked part.
        EXPECT_TRUE(result.startsWith(QString::fromUtf8(c.message))) << result.toStdString();
    }
    // The shared objects are still there after the refused attempts, and the color wrapper still
    // wraps nothing.
    EXPECT_NE(CursorList, nullptr);
    EXPECT_NE(TableViewColorWrapper, nullptr);
    EXPECT_EQ(TableViewColorWrapper->WrapCount(), 0);
}

TEST_F(ClassScript, ACheckListDialogGivesTheCheckedValues)
{
    const QString script = QStringLiteral(R"(
var D: TCheckListDialog;
function Check: string;
begin
  D := TCheckListDialog.Create(nil);
  D.CheckStrings.Add('甲=1');
  D.CheckStrings.Add('乙=2');
  D.CheckStrings.Add('丙=3');
  if D.Execute then Result := D.GetCheckedValue(';') + '|' + D.GetCheckedValue
  else Result := 'cancelled';
end;
begin end.)");
    // The answer unchecks the second entry and presses OK, so Execute returns True with the first
    // and third entries checked.
    RunAnswered([](QWidget* window) {
        auto* dialog = static_cast<TCheckListDialog*>(window);
        dialog->CheckListBox()->SetChecked(1, false);
        dialog->DialogOKClick();
    });
    // GetCheckedValue joins the checked entries' values with the separator it is given, ';' here,
    // and with ',' when called without one, which gives "1;3|1,3".
    EXPECT_EQ(Check(script), QStringLiteral("1;3|1,3"));
}

// One member of every class, on live objects; handles of freed objects and of lists inside
// freed objects read as freed.
TEST_F(ClassScript, EveryClassAnswersFromAScript)
{
    // Objects made by the script are freed in the same routine, so no object outlives this call.
    const QString result = Check(QStringLiteral(R"(
function Check: string;
var P: TProgressForm;
    B: TImageBrowseForm;
    C: TFileCursorList;
    L: TBaseLayoutView;
    BD: TBaseDialog;
    SD: TSelectDialog;
    TD: TTextDialog;
    DD: TDateEditDialog;
    CD: TCheckBoxDialog;
    KD: TCheckListDialog;
    S: TStrings;
    BP: TBusinessPrinters;
    PD: TBusinessPrinterDialog;
    RD: TReporterSelectDialog;
    W: TWrapInfo;
    CW: TControlWrapper;
    CI: TTableColorWrapInfo;
    TW: TTableViewColorWrapper;
    H: THttpDownloadThread;
begin
  P := TProgressForm.Create(nil);
  P.SetHintLabel('x');
  P.Free;
  B := TImageBrowseForm.Create(nil);
  B.ScaleImage(2);
  if B.ImgView <> nil then Result := 'browser';
  B.Free;
  C := TFileCursorList.Create('/nonexistent/');
  Result := Result + '|' + IntToStr(C.IndexOf('none.cur')) + '|' + IntToStr(CursorList.IndexOf('none.cur'));
  C.Free;
  L := TBaseLayoutView.Create(nil);
  L.IsEmbedded := True;
  if (L.ViewLayout <> nil) and L.IsEmbedded then Result := Result + '|layout';
  L.Free;
  BD := TBaseDialog.Create(nil);
  BD.LayoutAutoSize := False;
  if (BD.OKButton <> nil) and (BD.DialogGroup <> nil) and (BD.OKItem <> nil) then Result := Result + '|dialog';
  BD.Free;
  SD := TSelectDialog.Create(nil);
  SD.Selections.Add('a');
  SD.Selections.Add('b');
  SD.SelectIndex := 1;
  Result := Result + '|' + SD.Selections[SD.SelectIndex] + IntToStr(SD.Selections.Count);
  SD.Free;
  TD := TTextDialog.Create(nil);
  TD.Text := 'abc';
  Result := Result + '|' + TD.Text;
  TD.Free;
  DD := TDateEditDialog.Create(nil);
  if DD.DateEdit <> nil then Result := Result + '|date';
  DD.Free;
  CD := TCheckBoxDialog.Create(nil);
  CD.Checked := True;
  if CD.Checked then Result := Result + '|checked';
  CD.Free;
  KD := TCheckListDialog.Create(nil);
  S := KD.CheckStrings;
  S.Add('a=1');
  Result := Result + '|' + IntToStr(S.Count);
  KD.Free;
  try
    Result := Result + IntToStr(S.Count);
  except
    on E: EAccessViolation do Result := Result + ' freed';
  end;
  BP := TBusinessPrinters.Create;
  BP.RegisterBusinessPrinter('标签');
  PD := TBusinessPrinterDialog.Create(nil, BP);
  PD.Free;
  Result := Result + '|' + IntToStr(BP.Printers.Count);
  BP.Free;
  RD := TReporterSelectDialog.Create(nil);
  RD.PrintPreview := True;
  RD.PrinterName := 'P1';
  if RD.PrintPreview then Result := Result + '|' + RD.PrinterName;
  RD.Free;
  W := TWrapInfo.Create(Target);
  if (W.Target = Target) and (W.Wrapper = nil) then Result := Result + '|info';
  W.Free;
  CW := TControlWrapper.Create(nil);
  W := CW.Wrap(Target);
  if W.Wrapper = CW then Result := Result + '|wrapped';
  CW.Unwrap(Target);
  try
    W.Wrap;
  except
    on E: EAccessViolation do Result := Result + ' unwrapped';
  end;
  CW.Free;
  CI := TTableColorWrapInfo.Create(Target);
  Result := Result + '|' + CI.ColorField + IntToStr(Length(CI.Colors));
  try
    CI.Colors := CI.Colors;
  except
    on E: Exception do Result := Result + ' ' + E.Message;
  end;
  CI.Free;
  TW := TTableViewColorWrapper.Create(nil);
  if TW.Wrap(Target) = nil then Result := Result + '|not a view';
  TW.Free;
  if TableViewPopupMenuWrapper <> nil then Result := Result + '|menu';
  H := THttpDownloadThread.Create('ftp://example.org/x', '/tmp/x', 0);
  H.Free;
  Result := Result + '|' + sIconArrowLeft;
end;
begin end.)"));
    // A few parts are worth tracing: "b2" is Selections[1] followed by a count of 2; "1 freed" is
    // the count read before KD.Free, followed by EAccessViolation on the list once its owner is
    // gone; "wrapped unwrapped" shows a TWrapInfo handle reading as freed after Unwrap; and
    // reading CI.Colors works, with length 0, while writing it raises the not-available message.
    EXPECT_EQ(result,
              QStringLiteral("browser|0|0|layout|dialog|b2|abc|date|checked|1 freed|2|P1|info|wrapped "
                             "unwrapped|0 TTableColorWrapInfo.Colors (write) is not available in this "
                             "client|not a view|menu|left.ico"));
}

} // namespace
