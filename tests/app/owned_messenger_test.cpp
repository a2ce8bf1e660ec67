// A messenger that the application creates with a parent goes with that parent; the application, which still
// counts it as its own, must not delete it again when it ends. Its own process, because the application
// creates one messenger at most.
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "framework/qkvtapplication.h"
#include "framework/qkvtmessenger.h"

namespace {

QKVTApplication &app()
{
    return *qobject_cast<QKVTApplication *>(QCoreApplication::instance());
}

TEST(OwnedMessenger, GoesWithItsParentAndIsNotDeletedAgainAtTheEnd)
{
    auto parent = std::make_unique<QWidget>();
    app().createMessenger(parent.get());
    QPointer<QKVTMessenger> created = parent->findChild<QKVTMessenger *>();
    ASSERT_FALSE(created.isNull());
    EXPECT_TRUE(created->isWindow());
    // Only a parentless messenger is kept from holding the event loop open.
    EXPECT_TRUE(created->testAttribute(Qt::WA_QuitOnClose));

    parent.reset();
    EXPECT_TRUE(created.isNull());
    // The detached sink is neither written nor shown; the application's destructor follows after the run.
    QKVTApplication::message(QStringLiteral("messenger gone"), true);
    app().showMessenger();
}

} // namespace
