#pragma once
// The log window: shows the application log while the client runs. Entries arrive on the
// writer's thread and are handed to the GUI thread before the memo is touched.

#include "framework/App_Common/views/BaseView.h"

#include <memory>

class QPlainTextEdit;
class TLogInfo;
class TObserver;

class TLogView : public TBaseView
{
    Q_OBJECT
public:
    explicit TLogView(QObject* AOwner = nullptr);
    ~TLogView() override; // detaches from the log, then saves its bounds

    QPlainTextEdit* Memo() const { return m_memo; }
    // Lines in the memo (0 when empty).
    int LineCount() const;

protected:
    void DoInitView() override;

private:
    void LogUpdate(QObject* sender);    // writer's thread
    void HandleLogInfo(TLogInfo* info); // GUI thread

    QPlainTextEdit* m_memo = nullptr;
    std::unique_ptr<TObserver> m_observer;
};
