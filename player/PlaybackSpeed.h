#pragma once

#include <QStringList>

// The playback speeds the player offers, slowest first, as the combo box
// shows them ("1,5x": the Brazilian decimal comma).
namespace PlaybackSpeed {

QStringList texts();
int count();
// The index of "1x".
int normalIndex();
// The factor of an index; 1.0 outside the list.
double factor(int index);
// The index of a text of the list, or -1.
int indexOf(const QString &text);
// One step slower (step < 0) or faster, held at both ends of the list.
int stepped(int index, int step);

} // namespace PlaybackSpeed
