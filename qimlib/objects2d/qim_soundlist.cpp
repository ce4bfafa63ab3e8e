/*
 * Keeps the process-wide list of sounds in registration order. After every addition or removal it
 * rebuilds the flat event arrays that the main loop polls. Sound i owns entries 2i (start) and
 * 2i+1 (end) of the combined array, so an event index maps back to its sound by halving it.
 * StopAll and the delete helpers walk a copy of the list, because deleting a sound makes it leave
 * the list and reshapes the vectors.
 */
#include "objects2d/qim_soundlist.h"

#include "objects2d/qim_sound.h"
#include "platform/system/qim_event.h"

#include <algorithm>

using qim::platform::CEvent;

namespace {

struct SoundList {
    std::vector<CSoundBase *> sounds;
    std::vector<CEvent *> events;
    std::vector<CEvent *> starts;
    std::vector<CEvent *> ends;

    // Every array is rebuilt from sounds, so all three always follow its order. The CSoundBuffer's
    // own events are used even when it has no device buffer, so an unusable sound still keeps its
    // two slots and the pairing stays aligned.
    void Rebuild()
    {
        events.clear();
        starts.clear();
        ends.clear();
        for (CSoundBase *sound : sounds) {
            CSoundBuffer *buffer = sound->GetBuffer();
            starts.push_back(buffer->GetStartEvent());
            ends.push_back(buffer->GetEndEvent());
            events.push_back(starts.back());
            events.push_back(ends.back());
        }
    }
};

// Never destroyed: sounds held by objects with static lifetime may leave it at exit.
SoundList &List()
{
    static SoundList *list = new SoundList;
    return *list;
}

} // namespace

void RegisterSound(CSoundBase *sound)
{
    SoundList &list = List();
    // A null or already listed sound is ignored, so each pointer appears at most once.
    if (!sound || std::find(list.sounds.begin(), list.sounds.end(), sound) != list.sounds.end())
        return;
    list.sounds.push_back(sound);
    list.Rebuild();
}

void UnregisterSound(CSoundBase *sound)
{
    SoundList &list = List();
    auto it = std::find(list.sounds.begin(), list.sounds.end(), sound);
    // Unregistering a sound that is not listed does nothing.
    if (it == list.sounds.end())
        return;
    list.sounds.erase(it);
    list.Rebuild();
}

int GetSoundsCount() { return static_cast<int>(List().sounds.size()); }

CSoundBase *GetSound(int index)
{
    const SoundList &list = List();
    return index >= 0 && index < GetSoundsCount() ? list.sounds[size_t(index)] : nullptr;
}

CSoundBase *FindSound(const CString &name) { return FindNamed(List().sounds, name); }

const std::vector<CEvent *> &GetSoundEvents() { return List().events; }
const std::vector<CEvent *> &GetSoundStartEvents() { return List().starts; }
const std::vector<CEvent *> &GetSoundEndEvents() { return List().ends; }

void StopAll()
{
    // A copy: stopping runs no script, but the list must not change under the loop.
    const std::vector<CSoundBase *> sounds = List().sounds;
    for (CSoundBase *sound : sounds)
        sound->StopQuiet();
}

void HandleSoundEvent(int index)
{
    SoundList &list = List();
    if (index < 0 || size_t(index) >= list.events.size())
        return;
    CEvent *event = list.events[size_t(index)];
    // For index 5 this is the end event of sound 2: 5 / 2 = 2, and 5 is odd.
    CSoundBase *sound = list.sounds[size_t(index) / 2];
    // The event is reset before the callback, so a signal raised again while the handler runs is
    // kept for a later poll.
    event->Reset();
    if (index % 2)
        sound->OnEndEvent();
    else
        sound->OnStartEvent();
}

bool PollSoundEvents()
{
    const std::vector<CEvent *> &events = List().events;
    // Lower indices are checked first, so sounds earlier in the list are served first across
    // successive polls.
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i]->IsSignaled()) {
            HandleSoundEvent(int(i));
            // The loop ends after one handler, so the events reference is not read again once the
            // handler has run.
            return true;
        }
    return false;
}

void DeleteUnownedSounds()
{
    const std::vector<CSoundBase *> sounds = List().sounds;
    for (CSoundBase *sound : sounds)
        if (sound->IsOwnedByList() && sound->GetOwnersCount() == 0)
            delete sound;
}

void DeleteIdleUnownedSounds()
{
    const std::vector<CSoundBase *> sounds = List().sounds;
    for (CSoundBase *sound : sounds)
        if (sound->IsOwnedByList() && sound->GetOwnersCount() == 0 && !sound->IsPlaying())
            delete sound;
}
