#include "SiteProfile.h"

#include "../PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QWebEngineProfile>

QString SiteProfile::dataFolder()
{
    return MakePrivateFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QWebEngineProfile *SiteProfile::profile()
{
    // Owned by the application object: the engine wants its profiles to
    // outlive every page, and the windows are gone before the application.
    static QPointer<QWebEngineProfile> profile;
    if (profile)
        return profile;
    const QDir data(dataFolder());
    profile = new QWebEngineProfile(QStringLiteral("site"), QCoreApplication::instance());
    profile->setPersistentStoragePath(MakePrivateFolder(data.filePath(QStringLiteral("profile"))));
    profile->setCachePath(MakePrivateFolder(data.filePath(QStringLiteral("cache"))));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    return profile;
}
