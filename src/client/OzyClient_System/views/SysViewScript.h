#pragma once
// The script editor: the "Sys_Script" list beside a data-aware Pascal editor on its "Script"
// field, and "编译", which saves the current script and compiles it with the view's own
// program: a failing compile raises the engine's errors (the script stays saved), a clean one
// writes "编译通过." to the log (information, code 0).

#include "client/OzyClient_System/SystemData.h"
#include "client/OzyClient_System/views/DBCodeEdit.h"

#include "framework/App_Common/Action.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

#include <memory>

namespace pascal {
class Program;
}

class TSysViewScript : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TSysViewScript(QObject* AOwner = nullptr);
    ~TSysViewScript() override;

    TSysDataScript* ScriptData() const { return m_scriptData; }
    TDBCodeEdit* Editor() const { return m_editor; }
    // The editor's own lexer, coloured by the shared scheme.
    QsciLexerPascal* Lexer() const { return m_lexer; }
    TAction* CompileAction() const { return m_compileAction; }
    pascal::Program* Program() const { return m_program.get(); }

    // Saves the current row, then compiles its "Script" (see the header comment). A refused
    // save raises the server's message and nothing is compiled.
    void CompileCurrentScript();

protected:
    void BuildView() override;
    void BuildControls() override;
    void BuildActions() override;

private:
    QPointer<TSysDataScript> m_scriptData;
    QPointer<TDBCodeEdit> m_editor;
    QPointer<QsciLexerPascal> m_lexer;
    QPointer<TAction> m_compileAction;
    std::unique_ptr<pascal::Program> m_program;
};
