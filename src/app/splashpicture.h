#pragma once

#include <QImage>
#include <QString>

namespace kesp::app {

// The picture of the splash and About window: 306 x 458, transparent outside its
// rounded shape, carrying the program's name and the given version text. The About
// window also names the database file in use, so that a user knows what to back up.
QImage splashPicture(const QString &version, const QString &databaseFile = QString());
inline constexpr int kSplashWidth = 306;
inline constexpr int kSplashHeight = 458;

} // namespace kesp::app
