/*
 * Routes every modal interaction through one queue of test answers before any real window appears.
 * Each public call builds a ModalRequest and hands it to Take(), which logs it and returns the
 * oldest queued answer. With nothing queued, the call either refuses at once in unattended mode
 * with a Cancel-like result, or shows the real Qt window while a ModalWaitScope is alive. All
 * callers share one process-wide state, and the file also converts class-library filter strings
 * and adds suffixes to saved names.
 */
#include "platform/rtl/ui/ModalSeam.h"

#include "platform/rtl/ModalWait.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QRegularExpression>

namespace rtl {

namespace {

// A queued answer is consumed by whichever modal request comes next, whatever its kind.
struct SeamState
{
    QList<ModalSeam::Answerer> queue;
    QList<ModalRequest> history;
    bool unattended = false;
};

SeamState& State()
{
    // Created on first use and kept for the whole process; only the public setters and Clear calls
    // change it.
    static SeamState state;
    return state;
}

// Records the request and takes the next queued answer. False when nothing is queued;
// refused is then set when the window must not be shown (unattended).
bool Take(ModalRequest& request, ModalAnswer& answer, bool& refused)
{
    SeamState& s = State();
    // Logged before any answer is chosen, so refused and really shown requests appear in History()
    // as well.
    s.history.append(request);
    refused = false;
    if (!s.queue.isEmpty()) {
        const ModalSeam::Answerer answerer = s.queue.takeFirst();
        // The request is passed by reference, so an answerer can read it or, for dialogs, call run
        // or fill in the dialog.
        answer = answerer(request);
        return true;
    }
    refused = s.unattended;
    return false;
}

QWidget* ParentWindow()
{
    return QApplication::activeWindow();
}

// The button an unattended run answers with: the one Esc would press.
QMessageBox::StandardButton RefusalButton(QMessageBox::StandardButtons buttons)
{
    // A box given no buttons is answered with Ok.
    if (buttons == QMessageBox::NoButton)
        return QMessageBox::Ok;
    // The first of these that the box offers wins: Yes|No gives No and Ok|Cancel gives Cancel.
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close,
                   QMessageBox::NoToAll, QMessageBox::Ignore, QMessageBox::Ok})
        if (buttons.testFlag(b))
            return b;
    // Otherwise the lowest set button bit is taken: Yes|Retry has no listed button and gives Yes.
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (buttons.testFlag(QMessageBox::StandardButton(bit)))
            return QMessageBox::StandardButton(bit);
    return QMessageBox::Ok;
}

} // namespace

void ModalSeam::Push(Answerer answerer)
{
    State().queue.append(std::move(answerer));
}

void ModalSeam::PushResult(int result, const QString& value)
{
    Push([result, value](ModalRequest&) { return ModalAnswer{result, value}; });
}

int ModalSeam::Pending()
{
    return int(State().queue.size());
}

void ModalSeam::ClearPending()
{
    State().queue.clear();
}

void ModalSeam::SetUnattended(bool unattended)
{
    State().unattended = unattended;
}

bool ModalSeam::Unattended()
{
    return State().unattended;
}

const QList<ModalRequest>& ModalSeam::History()
{
    return State().history;
}

void ModalSeam::ClearHistory()
{
    State().history.clear();
}

QMessageBox::StandardButton ModalSeam::MessageBox(const QString& text, const QString& caption,
                                                  QMessageBox::Icon icon,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton)
{
    ModalRequest request;
    request.kind = ModalKind::Message;
    request.caption = caption;
    request.text = text;
    request.icon = icon;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    ModalAnswer answer;
    bool refused;
    // A queued result is cast to a StandardButton as it is, whether or not it is one of buttons.
    if (Take(request, answer, refused))
        return QMessageBox::StandardButton(answer.result);
    if (refused)
        return RefusalButton(buttons);
    QMessageBox box(icon, caption, text, buttons, ParentWindow());
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // The scope object lives until exec() returns, for the whole time the box is open.
    ModalWaitScope waiting;
    return QMessageBox::StandardButton(box.exec());
}

bool ModalSeam::InputQuery(const QString& caption, const QString& prompt, QString& value, bool password)
{
    ModalRequest request;
    request.kind = ModalKind::Input;
    request.caption = caption;
    request.text = prompt;
    request.value = value;
    ModalAnswer answer;
    bool refused;
    if (Take(request, answer, refused)) {
        // Any result other than Accepted counts as a cancel: value keeps its default and the
        // answer's text is ignored.
        if (answer.result != QDialog::Accepted)
            return false;
        value = answer.value;
        return true;
    }
    if (refused)
        return false;
    bool ok = false;
    ModalWaitScope waiting;
    const QString text = QInputDialog::getText(
        ParentWindow(), caption, prompt, password ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

int ModalSeam::ExecDialog(QDialog& dlg)
{
    ModalRequest request;
    request.kind = ModalKind::Dialog;
    request.caption = dlg.windowTitle();
    request.dialog = &dlg;
    request.window = &dlg;
    request.run = [&dlg] { return dlg.exec(); };
    ModalAnswer answer;
    bool refused;
    if (Take(request, answer, refused)) {
        // setResult keeps dlg.result() in step with the returned code for callers that read the
        // dialog afterwards.
        dlg.setResult(answer.result);
        return answer.result;
    }
    if (refused) {
        dlg.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    ModalWaitScope waiting;
    return dlg.exec();
}

int ModalSeam::ExecWindow(QWidget& window, const std::function<int()>& run)
{
    ModalRequest request;
    request.kind = ModalKind::Dialog;
    request.caption = window.windowTitle();
    request.window = &window;
    request.run = run;
    ModalAnswer answer;
    bool refused;
    // No setResult here, because the window need not be a QDialog; the code is only returned.
    if (Take(request, answer, refused))
        return answer.result;
    if (refused)
        return QDialog::Rejected;
    ModalWaitScope waiting;
    return run();
}

namespace {

QString FileRequest(ModalKind kind, const QString& caption, const QString& dir, const QString& filter,
                    QString* chosenFilter = nullptr)
{
    ModalRequest request;
    request.kind = kind;
    request.caption = caption;
    request.value = dir;
    request.filter = filter;
    ModalAnswer answer;
    bool refused;
    if (Take(request, answer, refused))
        return answer.result == QDialog::Accepted ? answer.value : QString();
    if (refused)
        return {};
    ModalWaitScope waiting;
    switch (kind) {
    case ModalKind::FileOpen:
        return QFileDialog::getOpenFileName(ParentWindow(), caption, dir, filter);
    case ModalKind::FileSave:
        return QFileDialog::getSaveFileName(ParentWindow(), caption, dir, filter, chosenFilter);
    // Directory, and any other kind, picks a folder and ignores filter.
    default:
        return QFileDialog::getExistingDirectory(ParentWindow(), caption, dir);
    }
}

} // namespace

QString ModalSeam::GetOpenFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return FileRequest(ModalKind::FileOpen, caption, dir, filter);
}

QString ModalSeam::GetSaveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return FileRequest(ModalKind::FileSave, caption, dir, filter);
}

QString ModalSeam::GetSaveFileNameWithSuffix(const QString& caption, const QString& dir,
                                             const QString& filter)
{
    QString chosenFilter;
    const QString name = FileRequest(ModalKind::FileSave, caption, dir, filter, &chosenFilter);
    if (name.isEmpty())
        return name;
    // With no filter reported (always so for an answer), the first filter is used: for "PDF
    // (*.pdf);;All (*)" that is "PDF (*.pdf)", so "report" becomes "report.pdf".
    if (chosenFilter.isEmpty())
        chosenFilter = filter.section(QStringLiteral(";;"), 0, 0);
    return AddFilterSuffix(name, chosenFilter);
}

QString AddFilterSuffix(const QString& fileName, const QString& chosenFilter)
{
    const QFileInfo info(fileName);
    // A name that already has an extension, like "report.final", or that ends in a dot is returned
    // unchanged.
    if (fileName.isEmpty() || !info.suffix().isEmpty() || fileName.endsWith(QLatin1Char('.')))
        return fileName;
    // Matches "(", optional spaces, "*." and word characters followed by a space or ")". So
    // "Images (*.png *.jpg)" yields png, while "All (*)" and "(*.tar.gz)" do not match and add
    // nothing.
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\s*\\*\\.(\\w+)[\\s)]"));
    const QRegularExpressionMatch m = firstPattern.match(chosenFilter);
    return m.hasMatch() ? fileName + QLatin1Char('.') + m.captured(1) : fileName;
}

QString ModalSeam::GetExistingDirectory(const QString& caption, const QString& dir)
{
    return FileRequest(ModalKind::Directory, caption, dir, QString());
}

QString ConvertFilter(const QString& vclFilter)
{
    const QStringList parts = vclFilter.split(QLatin1Char('|'));
    QStringList out;
    // Parts alternate description and patterns; the i + 1 bound drops a trailing description that
    // has no pattern part.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        // Trimming can empty a part such as " " between semicolons, so empty parts are removed
        // again; a pair left with no pattern is skipped.
        patterns.removeAll(QString());
        if (patterns.isEmpty())
            continue;
        // "Text|*.txt" gives "Text (*.txt)" and "Text (*.txt)|*.txt" stays as it is. "Images
        // (*.png;*.jpg)|*.png;*.jpg" becomes "Images (*.png *.jpg)", and an empty description
        // gives just the patterns.
        const QString joined = patterns.join(QLatin1Char(' '));
        // Descriptions often show their patterns already: "Text (*.txt)|*.txt".
        if (desc.endsWith(QLatin1Char('(') + joined + QLatin1Char(')')) ||
            desc.endsWith(QLatin1Char('(') + patterns.join(QLatin1Char(';')) + QLatin1Char(')')))
            out.append(desc.endsWith(QLatin1Char('(') + joined + QLatin1Char(')'))
                           ? desc
                           : desc.left(desc.lastIndexOf(QLatin1Char('('))) + QLatin1Char('(') + joined +
                                 QLatin1Char(')'));
        else
            out.append(desc.isEmpty() ? joined : desc + QLatin1String(" (") + joined + QLatin1Char(')'));
    }
    return out.join(QLatin1String(";;"));
}

} // namespace rtl
