#pragma once
// Making sounds and music from WAV files in the resource directories, and from scene entities.

#include "foundation/qim_string.h"

class CEntity;
class CMusic;
class CSound;
class CWorldBase;

// A short sound from the sounds directory, read whole. Null when the file does not open, is not
// PCM WAV, or the sound device refuses its format (the user hears of the first two through messages).
CSound *CreateSound(CWorldBase *world, const CString &fileName);
// A "sound" entity: its "filename", named after the entity, left to the global list to own.
CSound *CreateSoundFromEntity(CWorldBase *world, const CEntity &entity);
// Music from the music directory, streamed from its file. Null as for CreateSound.
CMusic *CreateMusic(CWorldBase *world, const CString &fileName);
