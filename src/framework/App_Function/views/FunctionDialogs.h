#pragma once
// The standard message boxes (fixed captions) and the file dialogs. Every window goes
// through rtl::ModalSeam. (The single-instance test is in SingleInstance.h.)

#include <QString>

void ShowOK(const QString& Msg);        // "消息"
void ShowWarning(const QString& Msg);   // "警告"
void ShowError(const QString& Msg);     // "错误"
void ShowHelp(const QString& Content);  // "帮助"
void ShowAbout(const QString& Content); // "关于"
// "询问", Yes and No; Yes is the default button when YesOrNo is true, else No.
bool ShowYesNo(const QString& Msg, bool YesOrNo = true);
// "询问", Yes, No and Cancel; returns 6 (Yes), 7 (No) or 2 (Cancel, also when closed).
int ShowYesNoCancel(const QString& Msg);

constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCANCEL = 2;

// File dialogs: true when the user chose a file, AFileName then holds it. Filters are the
// class library's "description|*.x;*.y|..." form.
// Save: "*.*|*.*" when AFilter is empty; a name chosen without extension gets ADefaultExt;
// overwriting an existing file is confirmed by the dialog.
bool ShowSave(const QString& ATitle, const QString& AFilter, QString& AFileName,
              const QString& ADefaultExt = QStringLiteral("xls"));
bool ShowOpen(const QString& ATitle, const QString& AFilter, QString& AFileName);
// Open dialog whose file must exist.
bool SelectFile(const QString& AFilter, QString& AFileName);
