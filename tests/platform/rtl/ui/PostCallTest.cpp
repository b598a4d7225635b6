/*
 * Tests PostCall, which queues a function to run later on the receiver's thread: calls run in
 * posting order once events are processed, never during the posting call, and are dropped when the
 * receiver is destroyed first or is null.
 */
#include "platform/rtl/PostCall.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <memory>

using namespace rtl;

TEST(PostCallTest, RunsLaterInOrder)
{
    QObject receiver;
    QStringList calls;
    PostCall(&receiver, [&] { calls << "a"; });
    PostCall(&receiver, [&] { calls << "b"; });
    EXPECT_TRUE(calls.isEmpty()); // not during the current event
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, QStringList({"a", "b"}));
}

TEST(PostCallTest, DroppedWhenTheReceiverIsGone)
{
    auto receiver = std::make_unique<QObject>();
    QObject survivor;
    int dropped = 0;
    int kept = 0;
    PostCall(receiver.get(), [&] { ++dropped; });
    PostCall(&survivor, [&] { ++kept; });
    receiver.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(kept, 1);
    PostCall(nullptr, [&] { ++dropped; });
    QCoreApplication::processEvents();
    EXPECT_EQ(dropped, 0);
}

TEST(PostCallTest, RunsOnTheReceiversThread)
{
    QThread worker;
    worker.start();
    auto* receiver = new QObject;
    receiver->moveToThread(&worker);
    // deleteLater on finished deletes the receiver on the worker thread as it stops.
    QObject::connect(&worker, &QThread::finished, receiver, &QObject::deleteLater);
    QThread* ranOn = nullptr;
    QSemaphore done;
    PostCall(receiver, [&] {
        ranOn = QThread::currentThread();
        done.release();
    });
    // Blocks until the call has run, so ranOn is set before it is read.
    done.acquire();
    EXPECT_EQ(ranOn, &worker);
    worker.quit();
    worker.wait();
}
