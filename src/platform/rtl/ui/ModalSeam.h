#pragma once
// The one seam for modal interaction. Every message box, input query, file dialog and
// modal dialog of the client goes through it, so that a test can answer in advance:
// queued answers are taken first in, first out; with no answer queued the window is
// shown normally, unless the process runs unattended (tests), where it is refused at
// once (Cancel / No / Rejected) and recorded, so no test can hang on a modal window.

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

namespace rtl {

enum class ModalKind { Message, Input, Dialog, FileOpen, FileSave, Directory };

struct ModalRequest
{
    ModalKind kind = ModalKind::Message;
    QString caption;
    QString text; // message text, input prompt
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Message: the button Enter presses (NoButton: the box's own choice).
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString value;             // input default, file name or folder
    QString filter;            // file dialogs: Qt filter string
    QDialog* dialog = nullptr; // Dialog: the dialog, for an answer to fill in
    QWidget* window = nullptr; // Dialog: the window shown modally (the dialog for ExecDialog)
    // Dialog: runs the window modally for real and gives its result; an answer may call it
    // to drive the real window (keys, clicks) instead of answering for it.
    std::function<int()> run;
};

struct ModalAnswer
{
    int result = QDialog::Accepted; // a QMessageBox::StandardButton or a QDialog::DialogCode
    QString value;                  // input text or file name
};

class ModalSeam
{
public:
    using Answerer = std::function<ModalAnswer(ModalRequest&)>;

    // Queue an answer; the next modal request takes it.
    static void Push(Answerer answerer);
    static void PushResult(int result, const QString& value = {});
    static int Pending();
    static void ClearPending();

    // Unattended: with nothing queued, refuse instead of showing.
    static void SetUnattended(bool unattended);
    static bool Unattended();

    // Every request seen since the last ClearHistory (tests assert on them).
    static const QList<ModalRequest>& History();
    static void ClearHistory();

    static QMessageBox::StandardButton
    MessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon,
               QMessageBox::StandardButtons buttons,
               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // True when accepted; value holds the default on entry and the answer on exit.
    static bool InputQuery(const QString& caption, const QString& prompt, QString& value,
                           bool password = false);
    // Runs dlg.exec(), or hands the dialog to a queued answer (which may fill it).
    static int ExecDialog(QDialog& dlg);
    // The same for a modal window that is no QDialog (the framework's dialog views): run
    // shows it modally and gives QDialog::Accepted or Rejected; refused gives Rejected.
    static int ExecWindow(QWidget& window, const std::function<int()>& run);
    // Empty text when cancelled. filter is a Qt filter string ("Text (*.txt);;All (*)").
    static QString GetOpenFileName(const QString& caption, const QString& dir, const QString& filter);
    static QString GetSaveFileName(const QString& caption, const QString& dir, const QString& filter);
    // The same; a name typed without an extension gets the one of the filter the user chose
    // (the first filter's for an answer), as a save dialog's default extension does.
    static QString GetSaveFileNameWithSuffix(const QString& caption, const QString& dir,
                                             const QString& filter);
    static QString GetExistingDirectory(const QString& caption, const QString& dir);
};

// fileName with the extension of `chosenFilter` ("PDF (*.pdf)") added when it has none; a
// filter whose first pattern is no plain "*.ext" adds nothing.
QString AddFilterSuffix(const QString& fileName, const QString& chosenFilter);

// "desc|*.x;*.y|desc2|*.z" (the class library's filter) -> "desc (*.x *.y);;desc2 (*.z)".
QString ConvertFilter(const QString& vclFilter);

} // namespace rtl
