#pragma once
// The report module's rules that need no window: where a local template is, how a print
// parameter reaches a template, which printer a print goes to, and evaluating expressions
// with pure routines only.

#include <QString>
#include <QStringList>
#include <QVariant>

// "找不到打印模版文件 <file>." for a template file that does not exist.
QString MissingTemplateMessage(const QString& fileName);

// The template file of reportName in folder (which ends with a separator): the name as given
// when that file exists, else the name with ".fr3" when that one exists, else the name as
// given (for the missing-template message). A name that
// leaves the folder (an absolute path, "..") raises rtl::Exception: scripts name templates,
// they do not pick files.
QString TemplateFileName(const QString& folder, const QString& reportName);

// The value as text in single quotes with its quotes doubled: the template sees a string
// constant whatever the value holds.
QString QuotedReportVariable(const QVariant& value);

// The installed printer named requested (letter case ignored); otherwise fallback. Empty
// when neither is installed.
QString ChooseInstalledPrinter(const QStringList& installed, const QString& requested,
                               const QString& fallback);

// Evaluates expression with the report routines (the runtime's pure ones and RMB): no
// class, so nothing reaches files, programs or windows. EReportError naming the expression
// when it fails or names a class.
QVariant EvaluatePureExpression(const QString& expression);

// Adds RMB (money in Chinese capital numerals) to the routines of every report expression;
// once per process however often it is called.
void AddReportRMB();

// Unit start-up: RMB for report expressions.
void InitializeApp_Report();
