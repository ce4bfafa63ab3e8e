#pragma once
// Making sounds and music from the audio files of the resource directories, and from scene entities.
// PCM WAV files the mixer plays are read as they lie; any other format is decoded (found from the
// content, not the name) into the mixer's format.

#include "foundation/qim_string.h"

class CEntity;
class CMusic;
class CSound;
class CWorldBase;

// A short sound from the sounds directory, read (or decoded) whole. Null when the file does not open,
// cannot be decoded, or the sound device refuses it (the user hears of the first two through messages).
CSound *CreateSound(CWorldBase *world, const CString &fileName);
// A "sound" entity: its "filename", named after the entity, left to the global list to own.
CSound *CreateSoundFromEntity(CWorldBase *world, const CEntity &entity);
// Music from the music directory, streamed from its file. Null as for CreateSound.
CMusic *CreateMusic(CWorldBase *world, const CString &fileName);
// Whether a "music" entity's "type" lets it play: "wav", or a name of a format or audio codec the
// decoder knows ("ogg", "flac", "mp3", "opus"), compared as written. A missing type plays too.
bool IsMusicType(const CString &type);
