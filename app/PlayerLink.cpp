#include "app/PlayerLink.h"

#include "archive/SearchPage.h"
#include "player/PlayerLauncher.h"

namespace PlayerLink {

void connect(SearchPage *page, PlayerLauncher *player)
{
    // Each handler runs its body through the error report's guard.
    QObject::connect(page, &SearchPage::playRequested, player, &PlayerLauncher::open);
    QObject::connect(page, &SearchPage::seekRequested, player, &PlayerLauncher::seek);
    QObject::connect(player, &PlayerLauncher::markRequested, page,
                     &SearchPage::markPlayedRecording);
}

} // namespace PlayerLink
