#pragma once

class PlayerLauncher;
class SearchPage;

// The search page and the player know nothing of each other: this connects
// a double-click on a recording to the player, the player's "Marcar" to the
// comment, and a double-click on a mark back to the player.
namespace PlayerLink {

void connect(SearchPage *page, PlayerLauncher *player);

} // namespace PlayerLink
