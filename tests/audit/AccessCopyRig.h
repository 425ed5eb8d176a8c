#pragma once

#include "audit/AccessDbCopy.h"
#include "database/DatabaseWorker.h"
#include "tests/support/DbFixture.h"

#include <QCoreApplication>

// The database copy as the program wires it: the real database worker
// aimed at a database of the private server, and the copy running its jobs
// on it.
struct AccessCopyRig
{
    DatabaseWorker worker;
    AccessDbCopy copy;

    AccessCopyRig(const QString &folder, const QString &database,
                  const QString &user = DbFixture::kUser,
                  const QString &password = DbFixture::kPassword)
        : copy(folder,
               [this](QObject *context, AccessDbCopy::ShortJob job, AccessDbCopy::ShortDone done) {
                   worker.runShort(context, std::move(job), std::move(done));
               })
    {
        ConnectionSettings settings;
        settings.host = DbFixture::kHost;
        settings.port = DbFixture::port();
        settings.user = user;
        settings.password = password;
        settings.databaseName = database;
        settings.timeoutSeconds = 2;
        worker.setSettings(settings);
        copy.setRetryInterval(200);
    }
};
