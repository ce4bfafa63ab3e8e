#pragma once
// The global sound list: every sound and music in creation order, and their events in pairs
// (start, end of the first sound, start, end of the second, ...) for the main loop to poll.

#include "foundation/qim_string.h"

#include <vector>

class CSoundBase;
namespace qim::platform {
class CEvent;
}

// Called by the sounds themselves as they are built and destroyed.
void RegisterSound(CSoundBase *sound);
void UnregisterSound(CSoundBase *sound);

int GetSoundsCount();
CSoundBase *GetSound(int index);
// The first sound whose name equals `name` ignoring case; null if none.
CSoundBase *FindSound(const CString &name);

// The combined list: 2 x index the start event of sound `index`, 2 x index + 1 its end event.
const std::vector<qim::platform::CEvent *> &GetSoundEvents();
const std::vector<qim::platform::CEvent *> &GetSoundStartEvents();
const std::vector<qim::platform::CEvent *> &GetSoundEndEvents();

// Stops every sound without notifications, in list order.
void StopAll();
// Delivers event `index` of the combined list: an end event (odd) tells the current scene the sound
// stopped (music takes its end here: it stops, and starts again when looping), a start event (even)
// that it started. The event is reset.
void HandleSoundEvent(int index);
// One poll of the main loop: the first signalled event, if any, is taken and handled. Never waits.
// True when an event was handled.
bool PollSoundEvents();
// Deletes the sounds left to the list (made from "sound" entities and held by no button); the
// rest belong to their holders. Used at shutdown and between tests.
void DeleteUnownedSounds();
// The same for those that are not playing: a finished scene's sounds that no button took go, and
// one still playing goes at a later call, once it has ended.
void DeleteIdleUnownedSounds();
