// The table and the data source are found by class name and cast through Qt's meta-objects,
// as the script registry and code that holds them as plain QObjects do.
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"

#include <gtest/gtest.h>

using namespace da;

TEST(MetaObject, TableAndSourceCarryTheirOwnClass)
{
    TDADataTable table;
    TDADataSource source(nullptr, &table);
    QObject* objects[] = {&table, &source};
    EXPECT_STREQ(objects[0]->metaObject()->className(), "da::TDADataTable");
    EXPECT_STREQ(objects[1]->metaObject()->className(), "da::TDADataSource");
    EXPECT_EQ(qobject_cast<TDADataTable*>(objects[0]), &table);
    EXPECT_EQ(qobject_cast<TDADataSource*>(objects[1]), &source);
    EXPECT_EQ(qobject_cast<TDADataTable*>(objects[1]), nullptr);
    EXPECT_EQ(qobject_cast<TDADataSource*>(objects[0]), nullptr);
}
